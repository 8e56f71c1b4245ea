#include "lib/toolbox/json.h"
#include "lib/update/update_config.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"
#include "tests/support/storage_faults/storage_faults.h"

namespace {

constexpr char kManifestPath[] = "/ext/update.json";
constexpr char kPointerPath[] = "/ext/.sys_update.txt";

/// For a stage of "123456789", whose CRC-32 is the standard's check value.
Json good_manifest() {
    return Json::object()
        .set("version", 1)
        .set("target", 17)
        .set("updater_stage", "stage.bin")
        .set("updater_stage_crc32", 0xCBF43926U);
}

std::string changed(const char* key, Json value) {
    return good_manifest().set(key, std::move(value)).print();
}

std::string padded_to(size_t size) {
    std::string text = good_manifest().print();
    text.resize(size, ' ');
    return text;
}

FIRMWARE_TEST(UpdateManifest, ReadsLooselyAndPrefixesOnlyThePathsThatAreThere) {
    const std::string text = R"({"version": 1.9, "target": 273, "updater_stage_crc32": 4294967295,
        "security_flags": -1, "updater_stage": " /a/s.bin", "updater_dfu": "", "updater_sil_fw": 5,
        "updater_sil_radio_fw": "r.rps", "update_name": "n"})";
    UpdateManifest manifest;
    manifest.updater_resources = "stale";
    EXPECT_FALSE(updater_manifest_init_from_memory(&manifest, text.data(), text.size() - 1));
    EXPECT_EQ(manifest.updater_resources, "stale");

    ASSERT_TRUE(updater_manifest_init_from_memory(&manifest, text.data(), text.size()));
    updater_manifest_prefix_paths(&manifest, "/ext/u/");
    EXPECT_EQ(std::tuple(manifest.version, manifest.target, manifest.updater_stage_crc32,
                         manifest.security_flags, manifest.update_name),
              std::tuple(1U, 17, 0xFFFFFFFF, 0U, "n"));
    for (uint8_t field = 0; const char* path : {"/ext/u/a/s.bin", "", "", "/ext/u/r.rps", ""}) {
        EXPECT_EQ(*updater_manifest_get_path(&manifest, UpdateManifestPath{field++}), path);
    }
    EXPECT_EQ(updater_manifest_get_path(&manifest, UpdateManifestPath{5}), nullptr);
}

FIRMWARE_TEST(UpdateConfig, NamesWhatIsWrongAndKnowsWhatTheBootPathRefuses) {
    Storage* const storage = test::start_storage();
    storage_write_file(storage, "/ext/stage.bin", "123456789");
    storage_write_file(storage, "/ext/empty.bin", "");
    const std::string longest_path = "/ext/" + std::string(250, 'm');

    const struct {
        std::string manifest;
        const char* loads;
        const char* boots = nullptr;
        std::string path = kManifestPath;
    } cases[] = {
        {"", "Manifest invalid"},
        {"{", "Manifest invalid"},
        {padded_to(10241), "Manifest invalid"},
        {R"({"version": "1", "target": 3})", "Outdated manifest version"},
        {changed("target", 18), "Target mismatch"},
        {changed("updater_stage", ""), "Stage missing"},
        {changed("updater_stage", "gone.bin"), "Stage missing"},
        {changed("updater_stage_crc32", 0xCBF43927U), "Stage integrity error"},
        {padded_to(2047), "OK", "OK", longest_path},
        {padded_to(2047), "OK", "Manifest path invalid", longest_path + 'm'},
        {padded_to(2048), "OK", "Manifest invalid"},
        {padded_to(10240), "OK", "Manifest invalid"},
        {good_manifest().set("updater_stage", "empty.bin").set("updater_stage_crc32", 0).print(),
         "OK", "Stage integrity error"},
    };
    const UpdateConfigPtr config{update_config_alloc()};
    EXPECT_EQ(update_config_load(config.get(), kManifestPath),
              UpdateConfigValidationManifestPathInvalid);
    for (const auto& [manifest, loads, boots, path] : cases) {
        SCOPED_TRACE(manifest.substr(0, 100));
        ASSERT_EQ(storage_write_file(storage, path.c_str(), manifest), FSE_OK);
        const auto text = update_config_validation_get_error_str;
        EXPECT_STREQ(text(update_config_load(config.get(), path.c_str())), loads);
        if (boots) {
            EXPECT_STREQ(text(update_config_check_boot_limits(config.get())), boots);
        }
    }
}

FIRMWARE_TEST(UpdateConfig, ThePointerIsWholeOrAbsent) {
    Storage* const storage = test::start_storage();
    const char* const manifest = "/bkp/recovery/update.json";
    EXPECT_FALSE(update_config_write_pointer_file(storage, "/ext/none.json"));
    for (const auto call : {test::StorageCall::Write, test::StorageCall::Close}) {
        EXPECT_TRUE(update_config_write_pointer_file(storage, manifest));
        EXPECT_EQ(storage_read_file(storage, kPointerPath, 100), manifest);

        EXPECT_TRUE(test::with_storage_fault(
            call, 0, [&] { EXPECT_FALSE(update_config_write_pointer_file(storage, manifest)); }));
        EXPECT_FALSE(storage_common_exists(storage, kPointerPath));
    }
}

} // namespace
