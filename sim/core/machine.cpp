/*
 * Runs the firmware start after start until `quit`. Requests such as `reset` and `power_off` only
 * set flags and call `request_stop`; `run` reads the flags once `execute` has returned. It then
 * tells the parts of a lost supply, starts the firmware again, or idles from event to event.
 */
#include "sim/core/machine.h"

#include <map>
#include <optional>

#include "platform/memory.h"
#include "sim/core/complaint.h"
#include "sim/core/host.h"
#include "sim/core/internal.h"
#include "sim/core/options.h"
#include "sim/core/panel.h"
#include "sim/core/part.h"

namespace sim::machine {
namespace {

/// How long the reset circuit holds the microcontroller back.
constexpr Time kResetTime = 1_ms;

bool has_power = true;
bool power_was_lost = false;
bool quitting = false;
bool executing = false;
unsigned starts = 0;
// Preset, so the first pass of `run` starts the firmware. While it is empty, `run` only idles.
std::optional<Reset> next_start = Reset::PowerOn;
std::optional<uint32_t> jump_address;
std::map<uint32_t, std::function<void()>> foreign_images;

const char* activity() {
    if (!has_power) return "off";
    if (executing || next_start) return cpu_halted() && executing ? "halted" : "running";
    return jump_address == platform::memory::kSystemBootLoaderBase ? "boot_loader" : "other_image";
}

void describe_board(const panel::Request&, const panel::Reply& reply) {
    Report report;
    report.add("time_ms", now() / 1_ms).add("resets", resets()).add("cpu", activity());
    report.add("speed", options().speed);
    for_each_part([&report](Part& part) { part.describe(report); });
    report.add("complaints", complaints());
    reply(panel::Response::json(report));
}

void add_panel_calls() {
    constexpr int64_t kYearMs = int64_t{366} * 24 * 3600 * 1000;
    panel::add_route("GET", "/state", describe_board);
    panel::add_route("POST", "/advance", [](const panel::Request& request, panel::Reply reply) {
        // The bound keeps the product in range: 31,622,400,000 ms are about 3.2e16 ns, which a
        // signed 64-bit count holds.
        panel::reply_after(request.number("ms", 0, kYearMs) * 1_ms, std::move(reply));
    });
    panel::add_route("POST", "/power-cut", [](const panel::Request&, panel::Reply reply) {
        power_cut();
        // A firmware that was running costs one `kResetTime` on its way out of `run_firmware`, so
        // the answer falls about 1 ms into the new start.
        panel::reply_after(2 * kResetTime, std::move(reply));
    });
    panel::add_switch("speed", 0, 1'000'000,
                      [](int64_t speed) { host::set_speed(static_cast<double>(speed)); });
}

void tell_parts_of_stop() {
    const bool power_lost = std::exchange(power_was_lost, false);
    for_each_part([power_lost](Part& part) { part.on_stop(power_lost); });
}

void run_firmware(Image& image, Reset cause) {
    ++starts;
    jump_address.reset();
    reset_cpu();
    reset_faults();
    reset_memory();
    for_each_part([cause](Part& part) { part.on_reset(cause); });

    executing = true;
    execute(image.load());
    executing = false;
    // This also takes `power_was_lost`, so `run` does not report the same loss again.
    tell_parts_of_stop();
    image.unload();

    // `contains` keeps `[]` from adding an empty function, which would throw when called.
    if (jump_address && foreign_images.contains(*jump_address)) foreign_images[*jump_address]();
    advance_to(now() + kResetTime);
}

} // namespace

void add_core() {
    add_backup_sram();
    add_fault_switches();
    add_panel_calls();
}

void run(Image& image) {
    catch_host_faults();
    host::set_speed(options().speed);
    while (!quitting) {
        // A request made while idling has already been met by leaving the idle wait. Left
        // standing, it would stop the very start that it asked for.
        clear_stop_request();
        // Reached when the supply goes while no firmware runs. It comes first, so the parts hear
        // of the loss before the `on_reset` of a pending start.
        if (power_was_lost) {
            tell_parts_of_stop();
        } else if (next_start) {
            // Emptied before the run, because `reset` and `power_on` fill it again while the
            // firmware executes.
            run_firmware(image, *std::exchange(next_start, {}));
        } else {
            host::idle_until(next_event());
        }
    }
}

void quit() {
    quitting = true;
    request_stop();
}

void reset() {
    // A pending `PowerOn` is not weakened to a reset of the microcontroller alone.
    if (has_power && !next_start) next_start = Reset::Microcontroller;
    request_stop();
}

void power_off() {
    if (!std::exchange(has_power, false)) return;
    power_was_lost = true;
    next_start.reset();
    request_stop();
}

void power_on() {
    if (!std::exchange(has_power, true)) next_start = Reset::PowerOn;
}

bool powered() {
    return has_power;
}

void power_cut() {
    power_off();
    power_on();
}

void on_jump(uint32_t address, std::function<void()> image) {
    foreign_images[address] = std::move(image);
}

unsigned resets() {
    // Before the first start, 0 - 1 would wrap around to the largest unsigned value.
    return starts > 0 ? starts - 1 : 0;
}

} // namespace sim::machine

void sim::note_jump(uint32_t address) {
    machine::jump_address = address;
    // A jump to the start of flash counts as a reset. After a jump elsewhere `next_start` stays
    // empty, unless something else fills it.
    if (address == platform::memory::kFlashBase) machine::reset();
}
