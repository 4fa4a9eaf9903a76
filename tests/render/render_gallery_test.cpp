// The README's renderer pictures against a fresh drawing: every line of docs/gallery/render_gallery.txt
// is parsed as multigrid_render parses it, written in this process, and must decode to exactly the
// committed picture's pixels. A change that moves a pixel fails here until
// docs/gallery/regenerate_render.sh has been run; the drawing made now and a diff are left as evidence.
#include "support/image.h"
#include "support/test_folders.h"
#include "tiling_draw.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Draws each listed picture again in a scratch folder and compares it with the committed one.
// gallery_pictures turns the list into file names and option words. The test passes each entry
// through option parsing, finish_request and write_picture in that order, all working on one
// TilingParameters, then reads both PNGs back. A failed ASSERT ends the whole test, while
// differing pixels are only recorded, so later pictures are still compared.
struct GalleryPicture {
    std::string file;
    std::vector<std::string> options;
};

std::vector<GalleryPicture> gallery_pictures()
{
    std::vector<GalleryPicture> pictures;
    std::ifstream list(std::string(GALLERY_FOLDER) + "/render_gallery.txt");
    std::string line;
    while (std::getline(list, line)) {
        // Only a '#' in the first column marks a comment; an indented one would be read as a file
        // name.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        GalleryPicture picture;
        words >> picture.file;
        for (std::string word; words >> word;) {
            picture.options.push_back(word);
        }
        pictures.push_back(picture);
    }
    return pictures;
}

TEST(RenderGallery, EveryPictureIsWhatTheRendererDrawsNow)
{
    const std::vector<GalleryPicture> pictures = gallery_pictures();
    ASSERT_FALSE(pictures.empty()) << "no pictures in " << GALLERY_FOLDER << "/render_gallery.txt";
    const std::string folder = test_folder(EVIDENCE_FOLDER);
    for (const GalleryPicture &picture : pictures) {
        SCOPED_TRACE(picture.file);
        std::vector<std::string> words = {"multigrid_render"};
        words.insert(words.end(), picture.options.begin(), picture.options.end());
        words.insert(words.end(), {"--quiet", "-o", folder + "/" + picture.file});
        // Fresh for each picture, so no option carries over from the previous one.
        tiling::TilingParameters parameters;
        CLI::App app;
        tiling::add_picture_options(app, parameters);
        // These pointers borrow from words, which must stay unchanged until parse returns.
        std::vector<const char *> argv;
        for (const std::string &word : words) {
            argv.push_back(word.c_str());
        }
        ASSERT_NO_THROW(app.parse(static_cast<int>(argv.size()), argv.data()));
        ASSERT_EQ(tiling::finish_request(app, parameters), "");
        ASSERT_EQ(tiling::write_picture(parameters, {}).status, 0);

        Image drawn;
        Image committed;
        std::string error;
        ASSERT_TRUE(read_png(parameters.output, drawn, error)) << error;
        ASSERT_TRUE(read_png(std::string(GALLERY_FOLDER) + "/" + picture.file, committed, error)) << error;
        const Comparison comparison = compare_images(drawn, committed, nullptr);
        if (comparison.mismatches > 0) {
            ADD_FAILURE() << picture.file << ": " << comparison.mismatches
                          << " pixels differ from the renderer's drawing now (the first at "
                          << comparison.first_x << ", " << comparison.first_y
                          << "); run docs/gallery/regenerate_render.sh. Drawn now: " << parameters.output
                          << ", the difference: "
                          << save_picture(folder, picture.file + ".diff",
                                          diff_image(drawn, committed, nullptr));
        } else {
            // Only a matching drawing is deleted; a differing one stays beside its diff.
            std::remove(parameters.output.c_str());
        }
    }
}

} // namespace
