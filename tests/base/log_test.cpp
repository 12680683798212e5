/*
 * Checks the plugin log: how its file path is chosen from environment variables, that each line
 * carries a bracketed timestamp and a level tag and is appended after what the file already holds,
 * and that lines from many threads stay whole. Each logging test points the logger at a temporary
 * file with testing::reset_log_path and points it back before reading that file.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>

#include "gpu/base/log.h"
#include "support/temp_dir.h"

namespace quenatix {
namespace {

TEST(LogPath, RuleOfVariables) {
    {
        test::ScopedEnv file("QUENATIX_LOGFILE", "/x/log.txt");
        EXPECT_EQ(compute_log_path(), "/x/log.txt");
    }
    // Unset for the rest of the test, so the TEMP rule and the /tmp fallback below are reached.
    test::ScopedEnv file("QUENATIX_LOGFILE", nullptr);
    {
        test::ScopedEnv temp("TEMP", "/t");
        EXPECT_EQ(compute_log_path(), "/t/QuenatixPluginLog.txt");
    }
    test::ScopedEnv temp("TEMP", nullptr);
    // TMPDIR is cleared too: with neither variable set the path falls back to /tmp.
    test::ScopedEnv tmpdir("TMPDIR", nullptr);
    EXPECT_EQ(compute_log_path(), "/tmp/QuenatixPluginLog.txt");
}

TEST(Log, LineFormatAndConditions) {
    test::TempDir dir;
    const std::string path = dir.file("log.txt");
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("before\n", f);
        std::fclose(f);
    }
    testing::reset_log_path(path);
    // A false condition writes nothing, so the file still holds only the line written before the
    // logger was pointed at it.
    log_error(false, "never %d", 1);
    EXPECT_EQ(test::read_file(path), "before\n");
    log_info("value %d", 42);
    log_error(true, "broken %s", "thing");
    // Pointed away before reading, so the temporary file is no longer the log target while it is
    // read.
    testing::reset_log_path(log_path());

    const std::string text = test::read_file(path);
    const std::regex expected(
        "before\n"
        "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [A-Z]+\\] INFO: value 42\n"
        "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [A-Z]+\\] ERROR : broken thing\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(Log, ConcurrentLinesDoNotInterleave) {
    test::TempDir dir;
    const std::string path = dir.file("log.txt");
    testing::reset_log_path(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) log_info("thread %d line %d %s", t, i, std::string(100, 'a' + t).c_str());
        });
    for (auto& th : threads) th.join();
    testing::reset_log_path(log_path());

    std::istringstream lines(test::read_file(path));
    // Each line must carry 100 copies of one letter; the backreference fails on a line that mixes
    // text from two threads, and the check below ties the letter to the thread number, 'a' for
    // thread 0 up to 'h' for thread 7.
    const std::regex line_form("\\[[^\\]]+\\] INFO: thread (\\d) line \\d+ ([a-h])\\2{99}");
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, line_form)) << line;
        EXPECT_EQ(m[2].str()[0], 'a' + std::stoi(m[1].str()));
    }
    // 8 threads times 200 lines: no line may be lost or split in two.
    EXPECT_EQ(count, 8 * 200);
}

} // namespace
} // namespace quenatix
