/*
 * Checks the compatibility rule just below, at and just above the local version, and then the
 * version's text.
 */
#include "lib/api_version/api_version.h"
#include "tests/support/firmware_test.h"

namespace {

FIRMWARE_TEST(ApiVersion, AnAppIsRefusedOnlyWhenItNeedsANewerApi) {
    // 27.13.9 passes despite its higher patch number, because the minor number decides first.
    const std::pair<SemVer, bool> examples[] = {
        {{27, 14, 0}, true},  {{27, 13, 9}, true},  {{1, 0, 0}, true},
        {{27, 14, 1}, false}, {{27, 15, 0}, false}, {{28, 0, 0}, false},
    };
    for (const auto& [version, compatible] : examples) {
        EXPECT_EQ(web_server_is_api_version_compatible(version), compatible)
            << semver_to_string(version);
    }
    EXPECT_EQ(web_server_get_api_version_string(), "27.14.0");
}

} // namespace
