#pragma once
// A bundle folder whose helper applications are the stand-in program, and what each run of it recorded.
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ofx/helper_apps.h"
#include "support/temp_dir.h"

namespace quenatix::test {

struct StandInRun {
    pid_t pid = 0;
    std::vector<std::string> arguments;  // argv[0] first
    std::string scale_factor;
    std::vector<std::string> descriptors;
    std::string state;       // the copy of the state file, empty without one
    std::string state_path;
    std::string state_mode;  // octal
};

class StandInBundle {
public:
    // Both applications installed unless told otherwise.
    explicit StandInBundle(bool install = true)
        : record_env_("QUENATIX_STAND_IN_DIR", record_dir().c_str()) {
        std::filesystem::create_directories(record_dir());
        std::filesystem::create_directories(apps_dir());
        if (install) {
            this->install(ofx::varnolite_name);
            this->install(ofx::pellimore_name);
        }
    }

    void install(const std::string& name) const {
        // Overwrites any existing file, so an unstartable copy can be replaced by the working
        // program.
        std::filesystem::copy_file(QUENATIX_STAND_IN_HELPER, apps_dir() + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Readable but not executable: the launch cannot start it.
    void install_unstartable(const std::string& name) const {
        const std::string path = apps_dir() + "/" + name;
        write_text(path, "#!/bin/sh\nexit 0\n");
        // Owner read only: the execute bit is cleared, so starting the file fails.
        std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    }

    const std::string& installation_path() const { return root_.path(); }
    std::string executable(const std::string& name) const { return apps_dir() + "/" + name; }
    std::string apps_dir() const { return root_.path() + "/Contents/apps"; }
    std::string record_dir() const { return records_.path() + "/runs"; }

    // Only pieces that end in a separator are kept, so trailing text without one is dropped and
    // empty text gives no pieces. "a\0b\0" gives {a, b}, while "a\nb" gives {a}.
    static std::vector<std::string> split(const std::string& text, char separator) {
        std::vector<std::string> parts;
        std::string::size_type start = 0;
        for (std::string::size_type end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
            parts.push_back(text.substr(start, end - start));
        return parts;
    }

    // Runs come back in folder-listing order, which is not fixed. Entries that are not folders are
    // skipped. stol parses each folder name as the pid and throws if the name is not numeric.
    std::vector<StandInRun> runs() const {
        std::vector<StandInRun> out;
        for (const auto& entry : std::filesystem::directory_iterator(record_dir())) {
            if (!entry.is_directory()) continue;
            const std::string dir = entry.path().string();
            StandInRun run;
            run.pid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
            run.arguments = split(read_file(dir + "/arguments"), '\0');
            run.scale_factor = read_file(dir + "/scale_factor");
            run.descriptors = split(read_file(dir + "/descriptors"), '\n');
            // The descriptors are sorted as strings, so "10" sorts before "2".
            std::sort(run.descriptors.begin(), run.descriptors.end());
            run.state = read_file(dir + "/state");
            run.state_path = read_file(dir + "/state_path");
            run.state_mode = read_file(dir + "/state_mode");
            out.push_back(std::move(run));
        }
        return out;
    }

private:
    static void write_text(const std::string& path, const std::string& text) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // A file that cannot be opened is skipped silently; the caller then finds the program
        // missing or unstartable.
        if (!file) return;
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    TempDir root_;
    TempDir records_;
    ScopedEnv record_env_;
};

} // namespace quenatix::test
