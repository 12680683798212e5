/*
 * Tests the Quenatix error type and its Result wrapper: category texts by code, own messages
 * overriding them, value-only equivalence, prefixed and cut formatted messages, and value-or-error
 * access.
 */
#include <gtest/gtest.h>

#include "gpu/base/error.h"

namespace quenatix {
namespace {

TEST(Error, CategoryTextsAndEmptyMessages) {
    struct Case { int code; const char* text; bool is_error; };
    // Codes 400, 603, 605 and 12345 all fall back to "Unknown error"; here only 0 converts to
    // false.
    const Case cases[] = {
        {0, "OK", false},
        {300, "Not supported format", true},
        {400, "Unknown error", true},
        {603, "Unknown error", true},
        {605, "Unknown error", true},
        {12345, "Unknown error", true},
    };
    for (const auto& c : cases) {
        // An empty message keeps the category's text as message().
        const Error e(make_error_code(c.code), "");
        EXPECT_EQ(e.message(), c.text) << c.code;
        EXPECT_EQ(static_cast<bool>(e), c.is_error) << c.code;
        EXPECT_EQ(e.value(), c.code);
        EXPECT_STREQ(e.code().category().name(), "Quenatix");
    }
}

TEST(Error, OwnMessageReplacesCategoryText) {
    const Error e(make_error_code(300), "bad depth");
    EXPECT_EQ(e.message(), "bad depth");
    EXPECT_EQ(Error().message(), "OK");
}

TEST(Error, EquivalenceComparesValuesOnly) {
    // Equivalence ignores the condition's category: 5 matches generic 5 but not generic 6.
    EXPECT_TRUE(get_error_category().equivalent(5, std::error_condition(5, std::generic_category())));
    EXPECT_FALSE(get_error_category().equivalent(5, std::error_condition(6, std::generic_category())));
    EXPECT_EQ(&make_error_code(1).category(), &get_error_category());
}

TEST(Error, FormattedMessagesArePrefixedAndCut) {
    EXPECT_EQ(format_error_message("code %d at %s", 7, "x"), "Quenatix error: code 7 at x");
    const std::string long_text(2000, 'a');
    const std::string m = format_error_message("%s", long_text.c_str());
    // 2000 characters come back as the prefix plus 1023 of them.
    EXPECT_EQ(m, "Quenatix error: " + std::string(1023, 'a'));
}

TEST(Expected, HoldsValueOrError) {
    Result<int> good = 42;
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, 42);
    Result<int> bad = make_unexpected(Error(602, "missing"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().value(), 602);
    EXPECT_EQ(bad.error().message(), "missing");
    // Reading the value of an error result throws, while value_or gives the fallback.
    EXPECT_THROW(bad.value(), bad_expected_access);
    EXPECT_EQ(bad.value_or(3), 3);
}

} // namespace
} // namespace quenatix
