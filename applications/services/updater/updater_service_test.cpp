#include "applications/services/sl_info/sl_info.h"
#include "applications/services/time/time_service.h"
#include "applications/services/updater/updater.h"
#include "lib/toolbox/json.h"
#include "lib/toolbox/text.h"
#include "sim/coprocessor/identity.h"
#include "tests/support/wifi.h"

namespace {

using sim::coprocessor::Identity;

/// Nothing answers there, so a request lasts until it times out.
constexpr char kSilentUrl[] = "http://192.168.76.77/file";

Updater* start_updater() {
    test::join_wifi(test::start_wifi());
    sl_info_on_system_start();
    test::start_service(time_srv, "time");
    test::start_service(updater_srv, "updater");
    Updater* const updater = vesk::Record<Updater>{"updater"}.get();
    test::wait_until([&] { return updater_get_allowance_status(updater) == UpdaterStatusOk; });
    return updater;
}

template <typename Change>
bool change_settings(Updater* updater, Change change) {
    UpdaterSettings settings;
    updater_get_settings(updater, &settings);
    change(settings);
    return updater_set_settings(updater, &settings);
}

void use_silent_server(Updater* updater) {
    change_settings(updater, [](UpdaterSettings& settings) {
        text_copy(settings.check_url, kSilentUrl);
        settings.check_startup_interval = settings.autoupdate_attempt_delay = 60'000;
    });
}

UpdaterCheckState check_state(Updater* updater) {
    return vesk::value_of<UpdaterCheckState>(updater_get_check_state(updater));
}

bool wait_for_check(Updater* updater) {
    return test::wait_until([&] { return check_state(updater).event == UpdaterCheckEventStop; });
}

FIRMWARE_TEST(Updater, OnlyANewChannelVoidsACheckAndItsResult) {
    Updater* const updater = start_updater();
    const auto next_channel = [](UpdaterSettings& settings) { ++settings.check_channel_id[0]; };
    use_silent_server(updater);

    EXPECT_EQ(updater_check_for_update(updater), UpdaterStatusOk);
    change_settings(updater, next_channel);
    EXPECT_FALSE(wait_for_check(updater));

    // One who is turned away because of a void check still gets an answer.
    EXPECT_EQ(updater_check_for_update(updater), UpdaterStatusOk);
    change_settings(updater, next_channel);
    EXPECT_EQ(updater_check_for_update(updater), UpdaterStatusBusy);
    EXPECT_TRUE(wait_for_check(updater) || wait_for_check(updater));

    EXPECT_TRUE(change_settings(updater, [](UpdaterSettings& s) { ++s.check_interval; }));
    EXPECT_FALSE(change_settings(updater, [&](UpdaterSettings& settings) {
        next_channel(settings);
        settings.check_interval = 1;
    }));
    EXPECT_EQ(check_state(updater).result, UpdaterCheckResultFailure);
    change_settings(updater, next_channel);
    EXPECT_EQ(check_state(updater).result, UpdaterCheckResultNone);
}

FIRMWARE_TEST(Updater, SurvivesTimersThatFireWhileItsQueueIsFull) {
    Updater* const updater = start_updater();
    use_silent_server(updater);
    vesk_delay_ms(59'000);

    const UpdaterSession session{updater};
    EXPECT_EQ(updater_session_start(updater), UpdaterStatusBusy);
    updater_abort_download(updater); // Too early to count.
    UpdaterStatus download = UpdaterStatusOk;
    vesk::Thread downloader{
        "Download", 2048, [&] { download = updater_download(updater, kSilentUrl, nullptr, true); }};
    downloader.start();
    vesk_delay_ms(10);
    for (int step = 0; step < 12; ++step) updater_verify_bundle_sha(updater, nullptr, "0", false);

    EXPECT_EQ(updater_installation_prepare(updater, nullptr, true),
              UpdaterStatusInstallationPrepareManifestNotFound);
    EXPECT_EQ(download, UpdaterStatusDownloadFailure);
    EXPECT_TRUE(wait_for_check(updater));
}

void secure_the_coprocessor() {
    auto& records = sim::get<Identity>().records;
    records["sl_nwp_signature"] = "true";
    records["sl_nwp_encrypt"] = "ctr";
    records.erase("sl_m4_encrypt");
    records["sl_nwp_firmware"] = "1a2.4.3.2.5.6.1";
}

FIRMWARE_TEST_WITH(Updater, PreparesWhatFitsTheCoprocessor, secure_the_coprocessor) {
    Updater* const updater = start_updater();
    Storage* const storage = test::start_storage();
    const UpdaterSession session{updater};
    storage_write_file(storage, "/ext/stage", "123456789");

    const auto prepare = [&](uint32_t security_flags, const std::string& radio_image) {
        const Json manifest = Json::parse(R"({"version": 1, "target": 17, "updater_stage": "stage",
            "updater_stage_crc32": 3421780262, "updater_dfu": "d", "updater_sil_radio_fw": "r"})")
                                  .set("security_flags", security_flags);
        storage_write_file(storage, "/ext/m.json", manifest.print());
        storage_write_file(storage, "/ext/r", radio_image);
        const UpdaterStatus status = updater_installation_prepare(updater, "/ext/m.json", true);
        if (status != UpdaterStatusOk) return std::string{updater_get_status_string(status)};
        return Json::parse(*storage_read_file(storage, "/ext/.update_session.json", 500)).print();
    };
    const auto session_file = [](const char* radio_stack) {
        return vesk::format(R"({"do_update_u5_firmware":true,"do_update_917_firmware":false,)"
                            R"("do_update_917_radio_stack":%s,"do_update_resources":false})",
                            radio_stack);
    };
    const std::string running =
        std::string(12, '.') + "\1\2\3\4" + std::string(28, '.') + "\5\6\2\x1A";

    EXPECT_EQ(prepare(0x1, running), "Bundle security mismatch");
    EXPECT_EQ(prepare(0xD, running), "Bundle security mismatch");
    EXPECT_EQ(prepare(0x15, running), session_file("false"));
    EXPECT_EQ(prepare(0x5, running.substr(0, 47)), session_file("true"));
    EXPECT_EQ(prepare(0x5, running.substr(0, 47) + "\x1B"), session_file("true"));

    storage_simply_remove(storage, "/ext/.sys_update.txt");
    storage_simply_mkdir(storage, "/ext/.sys_update.txt");
    EXPECT_EQ(prepare(0x5, running), "Failed to write pointer file");
    EXPECT_FALSE(storage_common_exists(storage, "/ext/.update_session.json"));
}

} // namespace
