/*
 * Checks the base helpers one group at a time: lenient base64 decoding, the FNV-1a hash,
 * UTF-8/UTF-16 conversion, file access and folder creation with their Error codes and texts,
 * folders taken from environment variables, file-name trimming, UTC time strings and printf-style
 * formatting from a va_list. Environment cases use test::ScopedEnv so each variable is restored
 * when its scope ends, and file cases work inside a test::TempDir.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <fstream>

#include "gpu/base/hash.h"
#include "gpu/base/utils.h"
#include "support/temp_dir.h"

namespace quenatix {
namespace {

// Decodes into a byte vector and returns it as a string, so each case compares against a plain
// literal.
std::string decode(const std::string& text) {
    std::vector<std::uint8_t> out;
    base64_decode(text, out);
    return std::string(out.begin(), out.end());
}

TEST(Base64, LenientDecoding) {
    struct Case { std::string input; std::string bytes; };
    // The cases show that whitespace and line breaks are skipped, that an input too short to make
    // a byte gives nothing, and that padding in the middle does not end decoding.
    const Case cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"Q", ""},
        {"", ""},
        {"Q\r\nU J\tD", "ABC"},
        {"QQ==QQ==", std::string("\x41\x04\x10", 3)},
        {"TWFu", "Man"},
        {"aGVsbG8gd29ybGQ=", "hello world"},
        {"////", "\xff\xff\xff"},
        {"+A==", "\xf8"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.input), c.bytes) << c.input;
}

TEST(Base64, OutputIsClearedFirst) {
    // Stale content in the output must not survive: afterwards it holds only the decoded byte.
    std::vector<std::uint8_t> out = {1, 2, 3};
    base64_decode(std::string("QQ=="), out);
    EXPECT_EQ(out, std::vector<std::uint8_t>{'A'});
}

TEST(Fnv1a, KnownVectors) {
    // Empty input mixes in no byte, so the hash is the starting value itself.
    EXPECT_EQ(fnv1a(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a("foobar"), 0x85944171f73967e8ull);
    const char bytes[] = "foobar";
    // The pointer-and-length overload must hash the same six bytes, without the terminating zero.
    EXPECT_EQ(fnv1a(bytes, 6), fnv1a("foobar"));
}

TEST(Utf, RoundTripAndMalformedInput) {
    // The last character lies outside the basic plane, so it becomes a surrogate pair in UTF-16
    // and four bytes in UTF-8.
    const std::string text = u8"Zoë 漢字 \U0001F39E";
    const std::u16string wide = utf8_to_utf16(text);
    EXPECT_EQ(wide, u"Zoë 漢字 \U0001F39E");
    EXPECT_EQ(utf16_to_utf8(wide), text);
    // Malformed input yields an empty string rather than a partial result.
    EXPECT_TRUE(utf8_to_utf16(std::string("\xC3", 1)).empty());   // cut sequence
    EXPECT_TRUE(utf8_to_utf16(std::string("\xC0\xAF", 2)).empty()); // overlong
    // A lone high surrogate has no partner to pair with.
    EXPECT_TRUE(utf16_to_utf8(std::u16string(1, char16_t(0xD800))).empty());
    EXPECT_TRUE(utf8_to_utf16(static_cast<const char*>(nullptr)).empty());
}

TEST(Files, AccessAndFolders) {
    test::TempDir dir;
    const std::string missing = dir.file("missing/x.db");
    // An Error converts to false on success; a missing path gives code 605 and a message naming
    // the path.
    const Error e = check_access(missing, access_mode::read);
    EXPECT_EQ(e.value(), 605);
    EXPECT_EQ(e.message(), "Quenatix error: File " + missing + " could not be found or has no certain permissions");
    EXPECT_FALSE(check_access(dir.path(), access_mode::read_write));

    const std::string nested = dir.file("a/b/c");
    // No error both when the chain of folders is created and when it already exists.
    EXPECT_FALSE(create_directories(nested));
    EXPECT_FALSE(create_directories(nested)); // exists already
    EXPECT_TRUE(path_accessible(nested, access_mode::read_write));

    std::ofstream(dir.file("plain")) << "x";
    // A regular file in the way gives code 400 with a non-empty text that lacks the Quenatix
    // prefix.
    const Error below_file = create_directories(dir.file("plain/sub"));
    EXPECT_EQ(below_file.value(), 400);
    EXPECT_EQ(below_file.message().find("Quenatix error"), std::string::npos);
    EXPECT_FALSE(below_file.message().empty());

    std::FILE* f = open_file(dir.file("new.txt"), "ab");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // open_file reports failure with nullptr, here because the folders do not exist.
    EXPECT_EQ(open_file(dir.file("no/such/file"), "rb"), nullptr);
}

TEST(Environment, UserFolderAndTemp) {
    {
        // QUENATIX_USER_LOCAL takes priority; without it XDG_DATA_HOME wins over
        // HOME/.local/share.
        test::ScopedEnv user("QUENATIX_USER_LOCAL", "/data/x");
        EXPECT_EQ(get_user_local_folder(), "/data/x");
    }
    {
        test::ScopedEnv user("QUENATIX_USER_LOCAL", nullptr);
        test::ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        test::ScopedEnv home("HOME", "/home/u");
        EXPECT_EQ(get_user_local_folder(), "/home/u/.local/share");
        test::ScopedEnv xdg2("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ(get_user_local_folder(), "/xdg");
    }
    {
        // TEMP is cleared as well, so only TMPDIR decides, with /tmp when both are unset.
        test::ScopedEnv temp("TEMP", nullptr);
        test::ScopedEnv tmpdir("TMPDIR", nullptr);
        EXPECT_EQ(get_temp_folder(), "/tmp");
        test::ScopedEnv tmpdir2("TMPDIR", "/var/t");
        EXPECT_EQ(get_temp_folder(), "/var/t");
    }
    test::ScopedEnv unset("QUENATIX_SURELY_UNSET_VARIABLE", nullptr);
    // An unset variable reads as an empty string.
    EXPECT_EQ(get_env("QUENATIX_SURELY_UNSET_VARIABLE"), "");
}

TEST(FileNames, StemsAndTails) {
    EXPECT_EQ(remove_extension("profile.v2.xmp"), "profile.v2");
    // The cut is made at the last dot anywhere in the text, even one inside a folder name, so the
    // file part is dropped with it.
    EXPECT_EQ(remove_extension("folder.d/file"), "folder");
    EXPECT_EQ(remove_extension("name"), "name");
    EXPECT_EQ(file_name_after("a/b/c.xmp", '/'), "c.xmp");
    // Without the separator in the text, the whole string comes back.
    EXPECT_EQ(file_name_after("a/b/c.xmp", '\\'), "a/b/c.xmp");
}

TEST(Time, UtcStrings) {
    EXPECT_EQ(utc_time_string(0).rfind("1970-01-01 00:00:00 ", 0), 0u);
    // 86400 seconds is one day and 3661 is 1 h 1 min 1 s, giving the second day at 01:01:01; the
    // first 19 characters hold date and time, and a zone part follows.
    EXPECT_EQ(utc_time_string(86400 + 3661).substr(0, 19), "1970-01-02 01:01:01");
    // Only a lower bound is checked, since the value moves with the clock.
    EXPECT_GT(current_time(), 1700000000);
}

// Packs the variadic arguments into a va_list because format_text takes one; va_end must run only
// after the call has used it.
std::string format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_text(format, args);
    va_end(args);
    return text;
}

TEST(FormatText, AnyLengthAndNullFormat) {
    EXPECT_EQ(format("%s-%d", "a", 7), "a-7");
    const std::string long_text(5000, 'x');
    // The whole 5000-character argument must come back, not a cut prefix.
    EXPECT_EQ(format("[%s]", long_text.c_str()), "[" + long_text + "]");
    EXPECT_EQ(format("%s", ""), "");
    // A null format gives an empty string.
    EXPECT_EQ(format(nullptr), "");
}

} // namespace
} // namespace quenatix
