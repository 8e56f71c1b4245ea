#include "applications/services/updater/update_parser.h"
#include "applications/services/updater/updater_settings.h"
#include "tests/support/firmware_test.h"

namespace {

const std::string kDigest(64, 'a');

std::string file(const char* url, const std::string& sha256 = kDigest, const char* target = "q17",
                 const char* type = "update_tgz") {
    return vesk::format(R"({"target": "%s", "type": "%s", "url": "%s", "sha256": "%s"})", target,
                        type, url, sha256.c_str());
}

std::string version(const std::string& files) {
    return R"({"version": "1.0", "changelog": "News", "files": [)" + files + "]}";
}

std::string channel(const std::string& versions, const char* id = "release") {
    return vesk::format(R"({"id": "%s", "versions": [%s]})", id, versions.c_str());
}

FIRMWARE_TEST(UpdateParser, TakesTheLastVersionsFirstFittingFile) {
    const std::string a = version(file("a"));
    const auto after_a = [&](const std::string& other) { return channel(a + ',' + other); };
    const std::pair<std::string, const char*> cases[] = {
        {after_a(version(file("b") + ',' + file("c"))), "b"},
        {after_a(version("7," + file("b", kDigest, "q18") + ',' + file("c"))), "c"},
        {after_a(version(file("b", kDigest, "q17", "update_signed_tgz"))), "a"},
        {after_a(version(file("b", ""))), "a"},
        {after_a(version(file("b", kDigest + 'a'))), "a"},
        {after_a(version(file("b", std::string(64, 'g')))), "a"},
        {after_a(R"({"version": "2", "files": [)" + file("b") + "]}"), "a"},
        {channel(a) + ",[]," + channel(version(file("b"))), "b"},
        {channel(a) + R"(,{"id": "release"},)" + channel(version(file("b"))), "a"},
        {channel(a, "Release"), "nothing"},
        // A version that the API could not name, or a file that the heap would rather not keep.
        {after_a(R"({"version": ")" + std::string(64, '2') + R"(", "changelog": "", "files": [)" +
                 file("b") + "]}"),
         "a"},
        {after_a(version(file(std::string(2049, 'b').c_str()))), "a"},
        {"{", "nothing"},
    };
    for (const auto& [channels, url] : cases) {
        const std::string directory = R"({"channels": [)" + channels + "]}";
        const auto found = update_parser_select(directory, {"release", "q17", "update_tgz"});
        EXPECT_EQ(found ? found->url : "nothing", url) << directory;
    }
}

FIRMWARE_TEST(UpdateParser, CutsALongChangelogAtACharacterBoundary) {
    // "é" is two bytes, so that the limit falls inside the last one that would fit.
    const std::string text = std::string(16383, 'a') + "\u00e9b";
    const std::string directory = R"({"channels": [{"id": "release", "versions": [{"version": ")" +
                                  std::string(63, '2') + R"(", "changelog": ")" + text +
                                  R"(", "files": [)" + file("a") + "]}]}]}";
    const auto found = update_parser_select(directory, {"release", "q17", "update_tgz"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->changelog, std::string(16383, 'a'));
    EXPECT_EQ(found->version, std::string(63, '2'));
}

TEST(UpdaterSettings, TheWindowIncludesItsStartAndMayCrossMidnight) {
    const struct {
        int start, end, minute;
        bool inside;
    } cases[] = {
        {120, 300, 119, false},  {120, 300, 120, true},   {120, 300, 299, true},
        {120, 300, 300, false},  {1320, 120, 1320, true}, {1320, 120, 119, true},
        {1320, 120, 120, false}, {120, 120, 120, false},
    };
    for (const auto& [start, end, minute, inside] : cases) {
        const UpdaterSettings settings{.autoupdate_interval_start = start,
                                       .autoupdate_interval_end = end};
        EXPECT_EQ(updater_settings_is_in_window(settings, minute), inside)
            << start << ' ' << minute;
    }
}

} // namespace
