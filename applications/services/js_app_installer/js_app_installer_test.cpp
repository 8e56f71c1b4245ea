#include "applications/services/js_app_installer/js_app_installer.h"

#include "tests/support/firmware_test.h"
#include "tests/support/host_tools.h"
#include "tests/support/js_apps.h"
#include "tests/support/storage_faults/storage_faults.h"

namespace {

constexpr char kMain[] = "/ext/user_assets/demo/scripts/main.js";
constexpr char kDropped[] = "/ext/user_assets/demo/only_in_old";

JsAppInstaller* start_installer() {
    test::start_storage();
    test::start_service(js_app_installer_app, "js_app_installer");
    return vesk::Record<JsAppInstaller>{RECORD_JS_APP_INSTALLER}.get();
}

void put_package(const std::string& members = "", const std::string& tar_options = "") {
    test::put_file(kJsAppInstallerPackagePath,
                   test::run_on_host("mkdir -p docs demo/appmeta demo/scripts; "
                                     "mv input demo/appmeta/manifest.json; "
                                     "printf new > demo/scripts/main.js; tar cz docs demo " +
                                         tar_options,
                                     test::manifest("demo", members)));
}

void put_old_version() {
    test::put_app("demo", "old");
    test::put_file(kDropped, "x");
}

/// "old" or "new" only if all of that version, and nothing of the other, is installed.
std::string installed() {
    if (!storage_common_exists(test::start_storage(), "/ext/user_assets/demo")) return "nothing";
    const std::string script = storage_read_file(test::start_storage(), kMain, 9).value_or("");
    const bool is_whole = js_app_registry_get_app("demo") &&
                          storage_file_exists(test::start_storage(), kDropped) == (script == "old");
    return is_whole ? script : "damaged";
}

FIRMWARE_TEST(JsAppInstaller, AKeyIsGoodForOneInstallOfTheLatestPackage) {
    JsAppInstaller* const installer = start_installer();
    put_old_version();
    put_package(R"("version": "2.0.0",)");
    const JsAppInstallerStageResult first = js_app_installer_stage(installer);
    const JsAppInstallerStageResult second = js_app_installer_stage(installer);
    ASSERT_TRUE(second.staged_app && second.installed_app);
    EXPECT_EQ(second.staged_app->manifest.version.major, 2u);
    EXPECT_EQ(second.installed_app->manifest.version.major, 1u);

    EXPECT_EQ(js_app_installer_install(installer, first.install_key), JsAppInstallerErrorInstall);
    EXPECT_EQ(installed(), "old");
    EXPECT_EQ(js_app_installer_install(installer, second.install_key), JsAppInstallerErrorNone);
    EXPECT_EQ(installed(), "new");
    for (const uint32_t key : {second.install_key, uint32_t{0}}) {
        EXPECT_EQ(js_app_installer_install(installer, key), JsAppInstallerErrorInstall);
    }
}

FIRMWARE_TEST(JsAppInstaller, RefusesBadPackages) {
    JsAppInstaller* const installer = start_installer();
    EXPECT_EQ(js_app_installer_stage(installer).error, JsAppInstallerErrorUnpack);
    for (const auto& [members, tar_options, error] : {
             std::tuple{R"("id": "other",)", "", JsAppInstallerErrorManifest},
             {R"("api_version": "999.0.0",)", "", JsAppInstallerErrorApiVersion},
             {"", "-P --transform s,docs,../../../escaped,", JsAppInstallerErrorUnpack},
         }) {
        put_package(members, tar_options);
        const JsAppInstallerStageResult result = js_app_installer_stage(installer);
        EXPECT_EQ(result.error, error);
        EXPECT_EQ(result.install_key, 0u);
    }
    EXPECT_FALSE(storage_common_exists(test::start_storage(), "/ext/escaped"));
}

FIRMWARE_TEST(JsAppInstaller, AnInstallThatFailsAtAnyWriteLeavesWhatWasThere) {
    JsAppInstaller* const installer = start_installer();
    put_package();
    // The id and two new files are written, and before those the three old ones.
    for (const auto& [before, writes] :
         {std::pair<std::string, unsigned>{"nothing", 3}, {"old", 6}}) {
        if (before == "old") put_old_version();
        unsigned good_writes = 0;
        for (;; ++good_writes) {
            const uint32_t key = js_app_installer_stage(installer).install_key;
            JsAppInstallerError error{};
            const auto install = [&] { error = js_app_installer_install(installer, key); };
            if (!test::with_storage_fault(test::StorageCall::Write, good_writes, install)) break;
            EXPECT_EQ(error, JsAppInstallerErrorInstall) << good_writes;
            ASSERT_EQ(installed(), before) << good_writes;
        }
        EXPECT_GE(good_writes, writes);
        EXPECT_EQ(installed(), "new");
    }
}

FIRMWARE_TEST(JsAppInstaller, AnUpgradeThatWasCutOffIsUndoneAtStart) {
    put_old_version();
    test::put_file("/ext/apps_data/js_app_installer/previous.id", "demo");
    storage_common_rename(test::start_storage(), "/ext/user_assets/demo",
                          "/ext/apps_data/js_app_installer/previous");
    test::put_file(kMain, "ne");
    start_installer();
    EXPECT_EQ(installed(), "old");
}

} // namespace
