/*
 * Checks string edits through a table of before and after texts, several with an argument that
 * points into the edited string, then searches and crash messages.
 */
#include "tests/support/firmware_test.h"

TEST(String, EditsAlsoWhenTheArgumentIsTheStringItself) {
    const struct {
        const char* before;
        void (*edit)(VeskString*);
        const char* after;
    } kCases[]{
        {"abcdef", [](auto* s) { vesk_string_set_n(s, s, 2, 3); }, "cde"},
        {"abc", [](auto* s) { vesk_string_printf(s, "%s/%s", s->c_str(), s->c_str()); }, "abc/abc"},
        {"abc", [](auto* s) { vesk_string_set_strn(s, s->c_str() + 1, 9); }, "bc"},
        {"a-a", [](auto* s) { vesk_string_replace_all_str(s, "a", s->c_str()); }, "a-a-a-a"},
        {"a-a", [](auto* s) { vesk_string_replace_str(s, "a", "bb", 1); }, "a-bb"},
        {"abcdef", [](auto* s) { vesk_string_mid(s, 4, 9); }, "ef"},
        {"abc", [](auto* s) { vesk_string_right(s, 9); }, ""},
        {" \r\n ", [](auto* s) { vesk_string_trim(s); }, ""},
        {" a b\n", [](auto* s) { vesk_string_trim(s); }, "a b"},
        {"a1z{\xE4", vesk_string_to_upper_in_place, "A1Z{\xE4"},
    };
    for (const auto& [before, edit, after] : kCases) {
        // A fresh copy for each row, so the edits cannot affect one another; the original text
        // labels a failure.
        VeskString text = before;
        edit(&text);
        EXPECT_EQ(text, after) << before;
    }
}

FIRMWARE_TEST(String, SearchesFromAStartAndCrashesWithTheConditionThatFailed) {
    VeskString path = "a/b/c";
    EXPECT_EQ(vesk_string_search_rchar(&path, '/', 2), 3u);
    EXPECT_EQ(vesk_string_search_rchar(&path, '/', 4), SIZE_MAX);
    // Index 5 equals the size, so even the final zero byte is out of reach.
    EXPECT_CRASH(vesk_string_get_char(&path, 5), "index < ");
    // Position 4 is valid, but only one byte follows it, so a length of 2 is refused.
    EXPECT_CRASH(vesk_string_replace_at(&path, 4, 2, ""), "len <= ");
}
