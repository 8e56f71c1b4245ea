/// The host has no r0 to r11, so a crash report shows the call stack in their place.
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/cpu.h"
#include "sim/core/internal.h"
#include "sim/core/options.h"

namespace sim {
namespace {

struct Frame {
    const char* image = "";
    /// Of the call within the image: the same in every run.
    uint32_t offset = 0;
};

Frame locate(const void* return_address) {
    Dl_info info;
    if (!dladdr(return_address, &info)) return {};
    const auto offset =
        static_cast<const char*>(return_address) - static_cast<const char*>(info.dli_fbase);
    return {info.dli_fname, static_cast<uint32_t>(offset - 1)};
}

/// The image's path reaches the shell only through the environment.
void print_source_lines(const char* image, const std::string& offsets) {
    if (offsets.empty() || !*image) return;
    setenv("KELMO_IMAGE", image, 1);
    const std::string command = "addr2line -Cfips -e \"$KELMO_IMAGE\"" + offsets +
                                " | sed -E 's/^(.{120}).* at /\\1... at /; s/^/    /' >&2";
    (void)!std::system(command.c_str());
}

} // namespace

void print_backtrace() {
    void* addresses[32];
    const int count = backtrace(addresses, std::size(addresses));
    std::fputs("kelmo-sim: call stack, innermost first:\n", stderr);

    Frame run;
    std::string offsets;
    for (int i = 2; i < count; ++i) {
        const Frame frame = locate(addresses[i]);
        if (frame.image != run.image) print_source_lines(run.image, std::exchange(offsets, {}));
        run = frame;
        char digits[16];
        std::snprintf(digits, sizeof digits, " %x", frame.offset);
        offsets += digits;
    }
    print_source_lines(run.image, offsets);
}

} // namespace sim

/// lr is the place of the crash, r0 its caller, r1 that one's caller, and so on.
void platform::cpu::save_registers(Registers& registers) {
    const sim::Access access;
    constexpr size_t kOwnFrames = 2;
    void* addresses[kOwnFrames + std::tuple_size_v<Registers>] = {};
    backtrace(addresses, std::size(addresses));
    for (size_t i = 0; i < registers.size(); ++i) {
        registers[(i + registers.size() - 1) % registers.size()] =
            sim::locate(addresses[kOwnFrames + i]).offset;
    }
    if (sim::options().backtraces) sim::print_backtrace();
}

void platform::cpu::restore_registers(const Registers&) {}
