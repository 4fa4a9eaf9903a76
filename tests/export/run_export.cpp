#include "run_export.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

ExportRun run_export(const std::vector<std::string> &arguments, const RunSettings &settings)
{
    const std::string capture = make_work_folder("capture");
    const std::string out_path = capture + "/stdout";
    const std::string err_path = capture + "/stderr";

    std::vector<char *> argv;
    std::string program = EXPORT_VIEWS_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string &argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (!settings.working_folder.empty() && chdir(settings.working_folder.c_str()) != 0) {
            _exit(126);
        }
        if (settings.file_size_limit >= 0) {
            const rlimit limit{.rlim_cur = static_cast<rlim_t>(settings.file_size_limit),
                               .rlim_max = static_cast<rlim_t>(settings.file_size_limit)};
            std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        unsetenv("SDL_VIDEODRIVER");
        execv(argv[0], argv.data());
        _exit(127);
    }
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    ExportRun run{
        .status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1,
        .out = read_text(out_path),
        .err = read_text(err_path),
    };
    std::filesystem::remove_all(capture);
    return run;
}

std::string make_work_folder(const std::string &label)
{
    const std::filesystem::path base = std::filesystem::path(EXPORT_TEST_WORK_DIR);
    std::filesystem::create_directories(base);
    std::string pattern = (base / (label + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

std::vector<std::string> folder_entries(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_text(const std::string &path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}
