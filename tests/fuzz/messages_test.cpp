/// What arrives from the network.
#include "applications/services/kelmo_timer/kelmo_timer_profile.h"
#include "applications/services/kelmo_timer/kelmo_timer_snapshot.h"
#include "lib/dhcp_server/dhcp_responder.h"
#include "tests/fuzz/fuzz.h"

namespace {

/// Whatever is accepted must be written in a form that reads back the same.
template <class T, auto Read, auto IsValid, auto Write>
void check_round_trip(std::string_view text) {
    T first{}, second{};
    if (!Read(&first, text.data(), text.size()) || !IsValid(&first)) return;
    const std::string written = Write(&first);
    vesk_check(Read(&second, written.data(), written.size()) && Write(&second) == written);
}

std::string dhcp_request(std::initializer_list<char> options) {
    return std::string{1, 1, 6}.append(233, 7).append("\x63\x82\x53\x63").append(options);
}

} // namespace

FIRMWARE_TEST(Fuzz, timer_json) {
    const std::string id = R"("00000000-0000-0000-0000-000000000000")";
    const std::string intervals =
        R"({"type":"INTERVAL","interval_work_ms":1200000,"interval_rest_ms":300000,)"
        R"("interval_work_cycles_count":3,"is_autostart_enabled":false})";
    const std::string look = R"("kelmo_strip_settings":{"theme":"kelmo",)"
                             R"("show_work_phase_only":false,"trigger_smart_home":true})";
    fuzz::exercise(
        {R"({"sort_order":0,"title":"Focus","id":)" + id + R"(,"timer_settings":)" + intervals +
             ',' + look + R"(,"profile_timestamp_ms":1})",
         R"({"snapshot":{"type":"INTERVAL","card_id":)" + id +
             R"(,"is_paused":false,"time_left_ms":5,"current_interval":2,)"
             R"("current_interval_time_total_ms":1200000,"current_interval_time_left_ms":900000,)"
             R"("interval_settings":)" +
             intervals + ',' + look + R"(},"snapshot_timestamp_ms":1})"},
        fuzz::without_leaks([](ByteView input) {
            check_round_trip<KelmoTimerProfile, kelmo_timer_profile_deserialize,
                             kelmo_timer_profile_is_valid, kelmo_timer_profile_serialize>(
                text_view(input));
            check_round_trip<KelmoTimerSnapshot, kelmo_timer_snapshot_deserialize,
                             kelmo_timer_snapshot_is_valid, kelmo_timer_snapshot_serialize>(
                text_view(input));
        }));
}

FIRMWARE_TEST(Fuzz, dhcp) {
    // 10.0.4.20/24, in network byte order.
    DhcpResponder server{{.domain = "usb", .max_lease_count = 3}, 0x1404000A, 0x00FFFFFF};
    fuzz::exercise(
        {dhcp_request({53, 1, 1, -1}), dhcp_request({53, 1, 3, 50, 4, 10, 0, 4, 21, -1})},
        fuzz::without_leaks([&](ByteView input) { server.answer(input); }));
}
