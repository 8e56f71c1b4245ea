/// What arrives from the network.
#include "applications/services/kelmo_timer/kelmo_timer_profile.h"
#include "applications/services/kelmo_timer/kelmo_timer_snapshot.h"
#include "lib/cli/cli_shell.h"
#include "lib/datetime/datetime.h"
#include "lib/dhcp_server/dhcp_responder.h"
#include "lib/toolbox/args.h"
#include "lib/toolbox/path.h"
#include "lib/toolbox/url.h"
#include "tests/fuzz/fuzz.h"

namespace {

/// Whatever is accepted must be written in a form that reads back the same.
template <class T, auto Read, auto IsValid, auto Write>
void check_round_trip(std::string_view text) {
    T first{}, second{};
    // Refused input ends the check, as only accepted values have to survive.
    if (!Read(&first, text.data(), text.size()) || !IsValid(&first)) return;
    const std::string written = Write(&first);
    // Compares the two written texts and not the input, whose spacing and key order may differ. A
    // field that is written but read back differently shows up here.
    vesk_check(Read(&second, written.data(), written.size()) && Write(&second) == written);
}

// Builds a DHCP message around the given options: 3 + 233 = 236 bytes of fixed header, then the
// four-byte magic cookie, so the options start at byte 240. The closing -1 is byte 255, the end
// option.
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
    // One seed is a profile and the other a snapshot, built from the same nested parts.
    fuzz::exercise(
        {R"({"sort_order":0,"title":"Focus","id":)" + id + R"(,"timer_settings":)" + intervals +
             ',' + look + R"(,"profile_timestamp_ms":1})",
         R"({"snapshot":{"type":"INTERVAL","card_id":)" + id +
             R"(,"is_paused":false,"time_left_ms":5,"current_interval":2,)"
             R"("current_interval_time_total_ms":1200000,"current_interval_time_left_ms":900000,)"
             R"("interval_settings":)" +
             intervals + ',' + look + R"(},"snapshot_timestamp_ms":1})"},
        fuzz::without_leaks([](ByteView input) {
            // Every input goes to both readers, so each also meets well-formed JSON that was meant
            // for the other.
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
    // One responder answers all the inputs, so whatever leases it holds carry over and its limit
    // of 3 can come into play.
    fuzz::exercise(
        {dhcp_request({53, 1, 1, -1}), dhcp_request({53, 1, 3, 50, 4, 10, 0, 4, 21, -1})},
        fuzz::without_leaks([&](ByteView input) { server.answer(input); }));
}

/// Addresses, times, paths and command arguments, as an app, a peer or the shell gives them.
FIRMWARE_TEST(Fuzz, texts) {
    fuzz::exercise(
        {"http://h:80/a/b?x=1", "2025-12-31T20:30:00-03:30", "/ext/a/../b/./c", "-a x -b \"y z\""},
        fuzz::without_leaks([](ByteView input) {
            const std::string_view text = text_view(input);
            Url url;
            if (url_parse(&url, text)) {
                // Asks for every part, including those that the URL lacks. A part is a piece of
                // the text and so cannot be longer than it.
                for (int id = 0; id < UrlPartIdMax; ++id) {
                    vesk_check(url_get_part(&url, static_cast<UrlPartId>(id)).size() <=
                               text.size());
                }
            }
            DateTime dt;
            if (datetime_parse_timestamp(text, &dt)) {
                // Turning the time into a timestamp and back yields only real dates. If 30
                // February 2025 were accepted, it could not come back as itself, and the check
                // below would fail.
                const DateTime again =
                    datetime_timestamp_to_datetime(datetime_datetime_to_timestamp(dt));
                // The text gives no day of the week, so it is copied over to keep it out of the
                // comparison.
                dt.dayofweek = again.dayofweek;
                vesk_check(again == dt, "A parsed time that is no real one");
            }
            path_normalize(text, false);
            path_normalize(text, true);
            path_extract_filename_no_ext(text);
            path_extract_filename(text, true);
            path_extract_basename(text);
            std::string args{text};
            parse_args(&args, "ab:c", [](char, const char*) {});
            std::string word;
            // Starts again from the full text, since `parse_args` was free to change the string.
            args = text;
            // The work is all in the condition. Each success has to take something off `args`, or
            // else this would never end.
            while (args_read_probably_quoted_string_and_trim(&args, &word)) {
            }
        }));
}

/// The bytes of a remote terminal, typed into a shell that ends when the peer leaves.
FIRMWARE_TEST(Fuzz, shell_keys) {
    const CliRegistryPtr registry{cli_registry_alloc()};
    // "ex" is both a command and the start of "exec", so completing it with Tab meets an ambiguous
    // name.
    for (const char* name : {"echo", "ex", "exec"}) {
        cli_registry_add_command(
            registry.get(), name, CliCommandFlagDefault,
            [](PipeSide*, std::string* args, void*) { printf("%s", args->c_str()); }, nullptr);
    }
    // Typed lines with Tab completion, arrow keys for history and cursor, a backspace and control
    // keys. `\027` is octal, so it is Ctrl-W.
    fuzz::exercise({"echo a\r", "ex\t\t\033[B\033[C\r", "a\rb\r\033[A\033[A\033[D\x7F\t",
                    "x\033[1;5D\027\f\3"},
                   [&](ByteView input) {
                       // The near end belongs to `peer`. The far end goes to the shell, which is
                       // told below to free it on exit, so nothing here may free it.
                       const auto [near, far] = pipe_alloc(16384, 1);
                       const PipeSidePtr peer{near};
                       const CliShellPtr shell{
                           cli_shell_alloc([](void*) {}, nullptr, far, registry.get(), nullptr)};
                       cli_shell_free_pipe_on_exit(shell.get());
                       cli_shell_start(shell.get());
                       // Takes the echo while the peer stays, and what is left when it goes.
                       vesk::Thread reader{
                           "Peer", 1024, [&] {
                               std::array<char, 512> echo;
                               // Waits for one byte, then takes whatever has gathered, up to the
                               // buffer: with 700 bytes waiting it asks for 512 and then 188. At
                               // least 1 is always wanted, because receiving 0 of 0 would count as
                               // a success and spin. A short receive means that the pipe is
                               // closed, and ends the loop.
                               for (size_t wanted = 1;
                                    pipe_receive(peer.get(), echo.data(), wanted) == wanted;) {
                                   wanted = std::clamp<size_t>(pipe_bytes_available(peer.get()), 1,
                                                               echo.size());
                               }
                           }};
                       reader.start();
                       pipe_send(peer.get(), input.data(), input.size());
                       // Gives the shell time to act on the keys before the peer leaves. Without
                       // it, closing would race with the input.
                       vesk_delay_ms(100);
                       // Must come before the joins: closing the pipe is what ends both the
                       // reader's loop and the shell.
                       pipe_close(peer.get());
                       reader.join();
                       cli_shell_join(shell.get());
                   });
}
