// Stands in for the helper applications in launcher tests. It records, under
// $QUENATIX_STAND_IN_DIR/<pid>/, its arguments (NUL-separated, argv[0] first), QT_SCALE_FACTOR, the
// descriptors it inherited, and a copy, the path and the mode of the file given after
// "--profile-state-file"; then exits with $QUENATIX_STAND_IN_EXIT (default 0).
// $QUENATIX_STAND_IN_SLEEP_MS makes it wait before it exits; $QUENATIX_STAND_IN_MEET=N makes it wait
// (at most 20 s) until N stand-ins have started, so that tests can run launches side by side.
// $QUENATIX_STAND_IN_COPY_FROM and $QUENATIX_STAND_IN_COPY_TO make it copy the one folder's tree over
// the other before it exits, as a download would.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

void write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

int count_started(const std::string& dir) {
    int count = 0;
    if (DIR* folder = opendir(dir.c_str())) {
        while (dirent* entry = readdir(folder))
            if (std::strncmp(entry->d_name, "started.", 8) == 0) ++count;
        closedir(folder);
    }
    return count;
}

std::string open_descriptors() {
    std::string list;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return "?";
    const int own = dirfd(folder);
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
        list += std::string(entry->d_name) + "\n";
    }
    closedir(folder);
    return list;
}

} // namespace

int main(int argc, char** argv) {
    const std::string root = env("QUENATIX_STAND_IN_DIR", "");
    if (root.empty()) return 90;
    const std::string dir = root + "/" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);

    const std::string descriptors = open_descriptors();
    std::string arguments;
    std::string state_file;
    for (int i = 0; i < argc; ++i) {
        arguments += argv[i];
        arguments.push_back('\0');
        if (std::strcmp(argv[i], "--profile-state-file") == 0 && i + 1 < argc) state_file = argv[i + 1];
    }
    write(dir + "/arguments", arguments);
    write(dir + "/scale_factor", env("QT_SCALE_FACTOR", "(unset)"));
    write(dir + "/descriptors", descriptors);

    const int meet = std::atoi(env("QUENATIX_STAND_IN_MEET", "0").c_str());
    if (meet > 0) {
        write(root + "/started." + std::to_string(getpid()), "");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (count_started(root) < meet && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    if (!state_file.empty()) {
        write(dir + "/state_path", state_file);
        std::ifstream in(state_file, std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            write(dir + "/state", text.str());
        }
        struct stat info {};
        if (lstat(state_file.c_str(), &info) == 0) {
            char mode[16];
            std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(info.st_mode & 07777));
            write(dir + "/state_mode", mode);
        }
    }

    const std::string copy_from = env("QUENATIX_STAND_IN_COPY_FROM", "");
    const std::string copy_to = env("QUENATIX_STAND_IN_COPY_TO", "");
    if (!copy_from.empty() && !copy_to.empty()) {
        namespace fs = std::filesystem;
        std::error_code error;
        fs::create_directories(copy_to, error);
        fs::copy(copy_from, copy_to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        if (error) return 91;
    }

    const int sleep_ms = std::atoi(env("QUENATIX_STAND_IN_SLEEP_MS", "0").c_str());
    if (sleep_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms));
    return std::atoi(env("QUENATIX_STAND_IN_EXIT", "0").c_str());
}
