#include "sim/chips/ssd1320.h"

#include <algorithm>
#include <vector>

#include "sim/core/panel.h"
#include "sim/core/part.h"
#include "sim/mcu/gpio.h"
#include "sim/mcu/spi.h"

namespace sim::oled {
namespace {

/// A column of the RAM is one byte, and so two pixels.
constexpr unsigned kColumns = kWidth / 2;
constexpr unsigned kRamRows = 160;
constexpr Time kFramePeriod = 1_s / 60;

enum Command : uint8_t {
    kColumnRange = 0x21,
    kRowRange = 0x22,
    kContrast = 0x81,
    kRemapOff = 0xA0,
    kRemapOn = 0xA1,
    kFollowRam = 0xA4,
    kAllOn = 0xA5,
    kNormal = 0xA6,
    kInverted = 0xA7,
    kOff = 0xAE,
    kOn = 0xAF,
    kGreyTable = 0xBE,
    kScanDown = 0xC0,
    kScanUp = 0xC8,
};

size_t parameter_count(uint8_t command) {
    // Analog and timing settings, which leave the picture as it is.
    constexpr std::array kWithOne{0x20, 0xA2, 0xA8, 0xAD, 0xBC, 0xD3, 0xD5, 0xD9, 0xDA, 0xDB};
    switch (command) {
    case kGreyTable: return 15;
    case 0xD8: return 3;
    case kColumnRange:
    case kRowRange: return 2;
    case kContrast: return 1;
    default: return static_cast<size_t>(std::count(kWithOne.begin(), kWithOne.end(), command));
    }
}

/// An address that runs round a range.
struct Cursor {
    unsigned first = 0;
    unsigned last = 0;
    unsigned at = 0;

    /// True when it has started over.
    bool step() {
        const bool wraps = at >= last;
        at = wraps ? first : at + 1;
        return wraps;
    }
};

struct Controller {
    bool on = false;
    bool remapped = false;
    bool scans_up = false;
    bool all_on = false;
    bool inverted = false;
    uint8_t contrast = 0x7F;
    std::array<uint8_t, 15> grey_table{};
    Cursor column{.last = kColumns - 1};
    Cursor row{.last = kRamRows - 1};
    std::vector<uint8_t> command;
    std::array<uint8_t, kColumns * kRamRows> ram{};

    void take_data(uint8_t byte) {
        ram[row.at * kColumns + column.at] = byte;
        if (column.step()) row.step();
    }

    void take_command(uint8_t byte) {
        command.push_back(byte);
        if (command.size() <= parameter_count(command[0])) return;
        execute();
        command.clear();
    }

    Cursor range(unsigned size) const {
        return {command[1] % size, command[2] % size, command[1] % size};
    }

    void execute() {
        switch (const uint8_t code = command[0]) {
        case kColumnRange: column = range(kColumns); break;
        case kRowRange: row = range(kRamRows); break;
        case kContrast: contrast = command[1]; break;
        case kGreyTable: std::copy(command.begin() + 1, command.end(), grey_table.begin()); break;
        case kRemapOff:
        case kRemapOn: remapped = code == kRemapOn; break;
        case kFollowRam:
        case kAllOn: all_on = code == kAllOn; break;
        case kNormal:
        case kInverted: inverted = code == kInverted; break;
        case kOff:
        case kOn: on = code == kOn; break;
        case kScanDown:
        case kScanUp: scans_up = code == kScanUp; break;
        }
    }
};

struct Ssd1320 : Part {
    Pin& select = pin("PA6");
    Pin& data_not_command = pin("PC4");
    Pin& supply = pin("PC0");
    Pin& frame_signal = pin("PC5");
    const Pin& clock = pin("PA5");
    const Pin& data = pin("PA7");

    Controller controller;
    /// The top of the RAM as of the last deselect, so that nobody is shown half a frame.
    std::array<uint8_t, kColumns * kHeight> shown{};
    uint64_t revision = 0;
    bool frame_signal_broken = false;
    Timer frame_timer{[this] { signal_frame(); }};

    Ssd1320() {
        select.fit_resistor(true);
        on_spi_bytes(platform::spi::Instance::Spi1, [this](auto bytes) { receive(bytes); });
        select.on_change([this](bool high) {
            if (high) show();
        });
        supply.on_change([this](bool) { ++revision; });
        panel::add_choice("oled", {"ok", "no_frame_signal"},
                          [this](size_t broken) { frame_signal_broken = broken != 0; });
    }

    void on_stop(bool power_lost) override {
        if (!power_lost) return;
        controller = {};
        show();
    }

    void receive(std::span<const uint8_t> bytes) {
        if (select.level() || !clock.is_alternate(5) || !data.is_alternate(5)) return;
        if (data_not_command.level()) {
            for (const uint8_t byte : bytes) controller.take_data(byte);
        } else {
            for (const uint8_t byte : bytes) controller.take_command(byte);
        }
    }

    void show() {
        std::copy_n(controller.ram.begin(), shown.size(), shown.begin());
        ++revision;
        if (controller.on && !frame_timer.running()) frame_timer.start(kFramePeriod);
    }

    void signal_frame() {
        if (!controller.on) return;
        frame_timer.start(kFramePeriod);
        frame_signal.drive(!frame_signal_broken);
        frame_signal.drive(false);
    }

    /// The panel is mounted so that it reads the right way round with the segments re-mapped.
    unsigned level_at(unsigned x, unsigned y) const {
        if (!controller.remapped) x = kWidth - 1 - x;
        if (controller.scans_up) y = kHeight - 1 - y;
        const unsigned level =
            controller.all_on ? 15 : shown[y * kColumns + x / 2] >> (x % 2 * 4) & 15U;
        return controller.inverted ? 15 - level : level;
    }
};

} // namespace

bool lit() {
    return get<Ssd1320>().controller.on && get<Ssd1320>().supply.level();
}

Picture picture() {
    Picture pixels{};
    if (!lit()) return pixels;
    for (unsigned i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(get<Ssd1320>().level_at(i % kWidth, i / kWidth) * 17);
    }
    return pixels;
}

uint8_t contrast() {
    return get<Ssd1320>().controller.contrast;
}

std::array<uint8_t, 15> grey_table() {
    return get<Ssd1320>().controller.grey_table;
}

uint64_t revision() {
    return get<Ssd1320>().revision;
}

void add_to_board() {
    add<Ssd1320>();
}

} // namespace sim::oled
