/*
 * Reduces a picture to a hash that ignores the values of its random colours, and keeps such hashes
 * in a text file. relabelled turns the pixels into labels, and picture_hash folds these and the
 * size into one number. write_record and read_record share the line form of format_record_line;
 * both report failure by returning false with a message in error.
 */
#include "picture_record.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

std::vector<std::uint32_t> relabelled(const Image &picture, const std::vector<Rgb> &kept)
{
    // One above 0xFFFFFF, so the label of an other colour cannot equal a kept colour.
    constexpr std::uint32_t FIRST_OTHER = 0x1000000;
    std::map<Rgb, std::uint32_t> others;
    std::vector<std::uint32_t> labels;
    labels.reserve(picture.pixels.size());
    for (const Rgb colour : picture.pixels) {
        if (std::find(kept.begin(), kept.end(), colour) != kept.end()) {
            labels.push_back(colour);
        } else {
            // A new colour takes the map's size before insertion as its number; a known one keeps
            // its entry. A, B, A gives 0x1000000, 0x1000001, 0x1000000.
            const auto entry =
                others.try_emplace(colour, FIRST_OTHER + static_cast<std::uint32_t>(others.size()));
            labels.push_back(entry.first->second);
        }
    }
    return labels;
}

std::uint64_t picture_hash(const Image &picture, const std::vector<Rgb> &kept)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    const auto add = [&hash](std::uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (word >> shift) & 0xffu;
            hash *= 0x100000001b3u;
        }
    };
    for (const std::uint32_t label : relabelled(picture, kept)) {
        add(label);
    }
    add(static_cast<std::uint32_t>(picture.width));
    add(static_cast<std::uint32_t>(picture.height));
    return hash;
}

std::string format_record_line(const RecordLine &line)
{
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, line.hash);
    return line.program + " " + std::to_string(line.view) + " " + hash;
}

bool read_record(const std::string &path, std::vector<RecordLine> &lines, std::string &error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    // After a malformed line, lines holds the entries read before it.
    lines.clear();
    std::string text;
    for (int number = 1; std::getline(file, text); ++number) {
        if (text.empty() || text[0] == '#') {
            continue;
        }
        std::istringstream fields(text);
        RecordLine line{};
        std::string hash;
        std::string rest;
        // Reading a further field has to fail, or the line is too long. Exactly sixteen lowercase
        // digits also guarantee that stoull below neither throws nor overflows.
        if (!(fields >> line.program >> line.view >> hash) || (fields >> rest) || hash.size() != 16 ||
            hash.find_first_not_of("0123456789abcdef") != std::string::npos) {
            error = path + ":" + std::to_string(number) + ": not \"program view hash\": " + text;
            return false;
        }
        line.hash = std::stoull(hash, nullptr, 16);
        lines.push_back(line);
    }
    return true;
}

bool write_record(const std::string &path, const std::vector<RecordLine> &lines, std::string &error)
{
    std::ofstream file(path, std::ios::trunc);
    file << "# Every view of every windowed program, drawn in-process from a fixed seed: program, view,\n"
            "# 64-bit FNV-1a of its pixels with the random colours relabelled "
            "(tests/golden/picture_record.h).\n"
            "# Renewed only on purpose: UPDATE_GOLDEN=1 ctest --preset release -R PictureRecord\n";
    for (const RecordLine &line : lines) {
        file << format_record_line(line) << "\n";
    }
    // Closing flushes the buffer, so a late write error shows in the check below.
    file.close();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
