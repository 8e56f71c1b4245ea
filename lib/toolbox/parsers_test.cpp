/*
 * Checks the toolbox's text parsers and the JSON documents, mostly through tables of input and
 * expected result. Where a parser yields several values, the test folds them into one string, so a
 * single comparison covers the values, their order and the point of failure. Refused inputs sit
 * beside accepted ones to pin down each limit. The JSON tests also measure the free heap and the
 * bounds on nesting and size.
 */
#include "lib/toolbox/args.h"
#include "lib/toolbox/color.h"
#include "lib/toolbox/hex.h"
#include "lib/toolbox/json.h"
#include "lib/toolbox/path.h"
#include "lib/toolbox/semver.h"
#include "lib/toolbox/strint.h"
#include "lib/toolbox/url.h"
#include "tests/support/firmware_test.h"

namespace {

using Example = std::pair<const char*, const char*>;

// The specification gives o a value and makes k and v plain flags, which may be joined as in -kv.
// Words reported before a malformed option stand: "x -o" yields x and then fails, because o has no
// value. The colon is part of the specification's syntax, so -: is no option.
FIRMWARE_TEST(Args, OptionsAreReportedInOrderUpToTheFirstMalformedOne) {
    const Example examples[] = {
        {"-o 'a b' file", "o=a b;=file;"},
        {"\t-ofile  \"it's\" -k", "o=file;=it's;k;"},
        {"-kv -v ''", "k;v;=;"},
        {"x -o", "=x;failed"},
        {"-o -k", "failed"},
        {"-z", "failed"},
        {"-:", "failed"},
        {"-k -", "k;failed"},
        {"'open", "failed"},
    };
    for (const auto& [text, expected] : examples) {
        std::string args = text;
        std::string seen;
        const bool ok = parse_args(&args, "o:kv", [&](char option, const char* value) {
            // A plain word comes with option 0, which adds no letter.
            if (option) seen += option;
            // A null value leaves out the equals sign, which tells a flag from an empty quoted
            // word: "v;" against "=;".
            seen += value ? std::string{"="} + value + ";" : ";";
        });
        EXPECT_EQ(seen + (ok ? "" : "failed"), expected) << text;
    }
}

FIRMWARE_TEST(Args, WordsAreTakenOffTheFront) {
    // The number is 0x1F = 31, and its "ms" suffix goes with it. A failed read must leave the text
    // alone: "last" survives a read as a number, and the unclosed quote survives the quoted read
    // until the plain one takes it.
    std::string args = "\"a b\"  0x1Fms  last \"open";
    std::string word;
    int number = 0;
    EXPECT_TRUE(args_read_probably_quoted_string_and_trim(&args, &word));
    EXPECT_EQ(word, "a b");
    EXPECT_TRUE(args_read_int_and_trim(&args, &number));
    EXPECT_EQ(number, 31);
    EXPECT_FALSE(args_read_int_and_trim(&args, &number));
    EXPECT_TRUE(args_read_probably_quoted_string_and_trim(&args, &word));
    EXPECT_EQ(word, "last");
    EXPECT_FALSE(args_read_probably_quoted_string_and_trim(&args, &word));
    EXPECT_TRUE(args_read_string_and_trim(&args, &word));
    EXPECT_FALSE(args_read_string_and_trim(&args, &word));
}

// Gives the error's name, or the value and the unparsed rest around a bar, so that one comparison
// also checks where parsing stopped.
template <typename Integer>
std::string outcome(StrintParseError (*parse)(const char*, const char**, Integer*, uint8_t),
                    const char* text, uint8_t base = 0) {
    // Indexed by the error code, so the order must follow the enumeration, with 0 for success.
    const char* const errors[] = {nullptr, "sign", "absent", "overflow"};
    Integer value = 0;
    const char* end = nullptr;
    const StrintParseError error = parse(text, &end, &value, base);
    return error ? errors[error] : std::to_string(value) + "|" + end;
}

// Base 0 lets the prefix decide. "0178" is octal: 017 is 15, and the 8 is left over because it is
// no octal digit. A prefix without digits counts as no number, not as a zero followed by "x".
FIRMWARE_TEST(Strint, PrefixesSignsAndLimits) {
    const Example examples[] = {
        {" \t-2147483648", "-2147483648|"},
        {"2147483648", "overflow"},
        {"-2147483649", "overflow"},
        {"0X1f", "31|"},
        {"-0b101", "-5|"},
        {"0178", "15|8"},
        {"0", "0|"},
        {"+12abc", "12|abc"},
        {"0x", "absent"},
        {"", "absent"},
        {"+-1", "sign"},
    };
    for (const auto& [text, expected] : examples) {
        EXPECT_EQ(outcome(strint_to_int32, text), expected) << text;
    }
    // The prefix is skipped even with base 10 given, but the digits are then decimal: 1 is read
    // and F remains.
    EXPECT_EQ(outcome(strint_to_int32, "0x1F", 10), "1|F");
    // An unsigned parser refuses the minus sign itself, even before zero.
    EXPECT_EQ(outcome(strint_to_uint32, "-0"), "sign");
    EXPECT_EQ(outcome(strint_to_uint32, "4294967295"), "4294967295|");
    EXPECT_EQ(outcome(strint_to_int64, "-9223372036854775808"), "-9223372036854775808|");
    // This is 2^64 + 1, which would wrap to a harmless-looking 1 in 64 bits, so overflow has to be
    // caught while digits are added.
    EXPECT_EQ(outcome(strint_to_int64, "18446744073709551617"), "overflow");
}

// The refused texts include a number one above the 32-bit maximum and one with a long run of
// leading zeros.
FIRMWARE_TEST(Semver, HasExactlyThreeNumbersAndComparesThemAsSuch) {
    SemVer a;
    SemVer b;
    for (const char* text : {"", "1.2", "1.2.", "1.2.3.4", "1..3", "v1.2.3", "1.2.3-rc1", " 1.2.3",
                             "1.+2.3", "1.2.4294967296", "00000000001.2.3"}) {
        EXPECT_FALSE(semver_parse(&a, text)) << text;
    }
    // Short zero padding is accepted and stays decimal, so 010 is 10. The minor number 10 beats 9
    // whatever the patch number, where comparing text would put 9 first.
    ASSERT_TRUE(semver_parse(&a, "01.010.0") && semver_parse(&b, "1.9.4294967295"));
    EXPECT_EQ(semver_to_string(a), "1.10.0");
    EXPECT_EQ(semver_compare(a, b), SemVerOrderingNewer);
    EXPECT_EQ(semver_compare(b, a), SemVerOrderingOlder);
    EXPECT_EQ(semver_compare(b, b), SemVerOrderingEqual);
}

// The parts are the whole, the origin, the scheme, host with port, host, port, path and query.
// Each is followed by a space, so an empty part shows as two spaces in a row. A colon in the path
// starts no port, and a slash in the query starts no path.
FIRMWARE_TEST(Url, SplitsIntoItsParts) {
    const Example examples[] = {
        {"udp://h:123/a/b?x=1", "udp://h:123/a/b?x=1 udp://h:123 udp: h:123 h 123 /a/b ?x=1 "},
        {"udp://h/p:1", "udp://h/p:1 udp://h udp: h h  /p:1  "},
        {"http://h:80?x=/", "http://h:80?x=/ http://h:80 http: h:80 h 80  ?x=/ "},
        {"http://h:/p", "http://h:/p http://h http: h h  /p  "},
        {"http://h:", "http://h http://h http: h h    "},
    };
    // One object serves all the examples, so a port left over from an earlier address would show
    // up in a later one.
    Url url;
    for (const auto& [text, expected] : examples) {
        EXPECT_TRUE(url_parse(&url, text));
        std::string parts;
        for (int id = 0; id < UrlPartIdMax; ++id) {
            parts.append(url_get_part(&url, static_cast<UrlPartId>(id))).append(" ");
        }
        EXPECT_EQ(parts, expected);
    }
    for (const char* text : {"", "host", "//host", "http://", "http://:80", "http:///p"}) {
        EXPECT_FALSE(url_parse(&url, text)) << text;
    }
}

// Only the last extension is dropped, and a leading dot does not start one. The flag of
// path_normalize keeps the ".." steps that climb above the start: "a/../../b/./c" becomes "../b/c"
// with it, and a similar path becomes "b/c" without it.
FIRMWARE_TEST(Path, IsTakenApartAndJoined) {
    const std::pair<std::string, const char*> examples[] = {
        {path_extract_dirname(" /ext/a/b// "), "/ext/a"},
        {path_extract_dirname("/ext"), ""},
        {path_extract_dirname("name"), "name"},
        {path_extract_basename("/ext/a/"), "a"},
        {path_extract_filename("/name", false), "name"},
        {path_extract_filename("/a/b.tar.gz", true), "b.tar"},
        {path_extract_filename("/a/.hidden", true), ".hidden"},
        {path_extract_filename_no_ext("/a.b/c"), "c"},
        {path_concat("dir/", " /file/ "), "dir/file"},
        {path_normalize("a/../../b/./c", true), "../b/c"},
        {path_normalize("a/../../b//c/", false), "b/c"},
        {path_normalize("/x/../../..", true), "/../.."},
        {path_normalize("/x/..", false), "/"},
    };
    for (const auto& [result, expected] : examples) EXPECT_EQ(result, expected);
}

// Six digits give an opaque colour, eight carry their own alpha, and the number sign is required.
FIRMWARE_TEST(Color, IsReadFromHexText) {
    Color color;
    EXPECT_TRUE(color_parse_hex_string("#0aB1ff", &color));
    EXPECT_EQ(color, (Color{.b = 0xFF, .g = 0xB1, .r = 0x0A, .a = 0xFF}));
    EXPECT_EQ(color, color_hex_to_rgb(0x0AB1FF));
    EXPECT_TRUE(color_parse_hexa_string("#01020304", &color));
    for (const char* text : {"", "0aB1ff0", "#0aB1f", "#0aB1fg", "#-1B1ff", "#0aB1ff00"}) {
        EXPECT_FALSE(color_parse_hex_string(text, &color)) << text;
    }
    // Still the colour of the eight-digit text, so the refused texts in between have not touched
    // the output.
    EXPECT_EQ(color, (Color{.b = 3, .g = 2, .r = 1, .a = 4}));
}

FIRMWARE_TEST(Json, IsBuiltEditedAndRead) {
    Json json = Json::object()
                    .set("Key", 1)
                    .set("list", Json::array().push(true).push("a\"b").push(nullptr))
                    .set("time", int64_t{1767225600123});
    // "Key" is replaced where it stands, "key" is appended as a second member, and edit finds
    // "list" despite the capitals.
    json.set("Key", -2.9).set("key", 1e30).edit("LIST").push(0.5f);
    EXPECT_EQ(json.print(),
              R"({"Key":-2.9,"list":[true,"a\"b",null,0.5],"time":1767225600123,"key":1e+30})");

    const Json copy = Json::parse(json.print_formatted());
    // The lookup ignores case and meets "Key" first, so -2.9 is cut to -2 and, unsigned, saturates
    // to 0. The exact lookup reaches 1e30, which saturates at the top.
    EXPECT_EQ(copy["key"].as_int(), -2);
    EXPECT_EQ(copy["key"].as_uint32(), 0u);
    EXPECT_EQ(copy.exact("key").as_int64(), INT64_MAX);
    EXPECT_EQ(copy["list"].at(1).as_string(), "a\"b");
    // A boolean is not converted to a number.
    EXPECT_EQ(copy["list"].at(0).as_int(), std::nullopt);
    EXPECT_FALSE(copy["list"]["x"].at(7)["y"]);
}

FIRMWARE_TEST(Json, TextsKeepEveryCharacterBothWays) {
    // The two surrogates join into one character: 0xD83D gives 0x3D << 10 = 0xF400, 0xDE00 adds
    // 0x200, and 0x10000 on top makes U+1F600.
    const Json parsed = Json::parse(R"(["\/\u00e9\u0100\u20ac\ud83d\ude00\u0001"])");
    EXPECT_EQ(parsed.at(0).as_string(), "/\u00e9\u0100\u20ac\U0001F600\x01");
    EXPECT_EQ(Json{"\x01\b\x1f\"\\"}.print(), R"("\u0001\b\u001f\"\\")");
}

FIRMWARE_TEST(Json, LivesOnTheFirmwareHeapUntilItsOwnerGoes) {
    const std::string text = "[\"" + std::string(5000, 'x') + "\"]";
    // Measured after the source text is built, so that its own memory does not count.
    const size_t before = memmgr_get_free_heap();
    Json json = Json::parse(text);
    EXPECT_LT(memmgr_get_free_heap(), before - 5000);
    // The string is cut out of the array and then replaces it as the root, which deletes the
    // emptied array.
    json = json.detach(json.at(0));
    json = {};
    EXPECT_EQ(memmgr_get_free_heap(), before);
}

FIRMWARE_TEST(Json, RefusesTextThatWouldExhaustTheStackOrTheHeap) {
    const auto nested = [](size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    EXPECT_TRUE(Json::parse(nested(Json::kMaxNesting)));
    EXPECT_FALSE(Json::parse(nested(Json::kMaxNesting + 1)));
    // The brackets follow an escaped quote inside a string, so their depth of 100 must not count.
    EXPECT_TRUE(Json::parse("[\"\\\"" + nested(100) + "\"]"));

    std::string wide = "[";
    while (wide.size() < 100000) wide += "0,";
    // About 50000 commas stand far above the 8192 values allowed, at a nesting of only 1.
    EXPECT_FALSE(Json::parse(wide + "0]"));
}

} // namespace
