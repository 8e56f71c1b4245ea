#include "sim/chips/ssd1320.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "sim/core/complaint.h"
#include "sim/core/panel.h"
#include "sim/core/part.h"
#include "sim/mcu/gpio.h"
#include "sim/mcu/spi.h"

namespace sim::oled {
namespace {

/// A column of the RAM is one byte, and so two pixels.
constexpr unsigned kColumns = kWidth / 2;
/// The controller has 160 rows of RAM and 160 row outputs, COM0 to COM159.
constexpr unsigned kRamRows = 160;
constexpr unsigned kComs = 160;
/// The panel's 80 rows hang on the middle outputs, from COM40 down.
constexpr unsigned kFirstCom = 40;
/// The multiplex ratio takes 16 to 160 rows, written as one less.
constexpr unsigned kFewestMuxRows = 16;
constexpr Time kFramePeriod = 1_s / 60;

enum Command : uint8_t {
    kColumnRange = 0x21,
    kRowRange = 0x22,
    kContrast = 0x81,
    kRemapOff = 0xA0,
    kRemapOn = 0xA1,
    kStartLine = 0xA2,
    kFollowRam = 0xA4,
    kAllOn = 0xA5,
    kNormal = 0xA6,
    kInverted = 0xA7,
    kOff = 0xAE,
    kOn = 0xAF,
    kMultiplexRatio = 0xA8,
    kGreyTable = 0xBE,
    kScanDown = 0xC0,
    kScanUp = 0xC8,
    kDisplayOffset = 0xD3,
};

size_t parameter_count(uint8_t command) {
    // The row mapping, and analog and timing settings that leave the picture as it is.
    constexpr std::array<uint8_t, 10> kWithOne{
        0x20, kStartLine, kMultiplexRatio, 0xAD, 0xBC, kDisplayOffset, 0xD5, 0xD9, 0xDA, 0xDB};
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
    unsigned mux_rows = kComs;
    unsigned display_offset = 0;
    unsigned start_line = 0;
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

    /// The controller ignores a value outside the range of the command.
    void set_row_mapping(unsigned& setting, unsigned value, unsigned min, unsigned max) {
        if (value >= min && value <= max) {
            setting = value;
        } else {
            char text[96];
            std::snprintf(text, sizeof text, "SSD1320: command %02X does not take %02X", command[0],
                          command[1]);
            complain(text);
        }
    }

    /// The RAM row that the panel shows in `y`, if its output is one of those scanned. The
    /// offset moves the scan up by that many outputs, and the start line is the RAM row of the
    /// first scanned line.
    std::optional<unsigned> ram_row(unsigned y) const {
        unsigned com = kFirstCom + y;
        if (scans_up) com = kComs - 1 - com;
        const unsigned line = (com + display_offset) % kComs;
        if (line >= mux_rows) return std::nullopt;
        return (line + start_line) % kRamRows;
    }

    void execute() {
        switch (const uint8_t code = command[0]) {
        case kColumnRange: column = range(kColumns); break;
        case kRowRange: row = range(kRamRows); break;
        case kContrast: contrast = command[1]; break;
        case kMultiplexRatio:
            set_row_mapping(mux_rows, command[1] + 1U, kFewestMuxRows, kComs);
            break;
        case kDisplayOffset: set_row_mapping(display_offset, command[1], 0, kComs - 1); break;
        case kStartLine: set_row_mapping(start_line, command[1], 0, kRamRows - 1); break;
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
    /// The controller shifts its data line in on the rising edge of the clock, eight bits a byte
    /// with the most significant first, and starts a byte afresh when it is selected.
    SpiShiftRegister input;
    std::vector<uint8_t> bytes;
    /// The RAM as of the last deselect, so that nobody is shown half a frame.
    std::array<uint8_t, kColumns * kRamRows> shown{};
    uint64_t revision = 0;
    bool frame_signal_broken = false;
    Timer frame_timer{[this] { signal_frame(); }};

    Ssd1320() {
        select.fit_resistor(true);
        on_spi_bytes(platform::spi::Instance::Spi1,
                     [this](const SpiBurst& burst) { receive(burst); });
        select.on_change([this](bool high) {
            if (high) show();
            // The controller counts the bits of each byte from its selection on.
            if (!high) input.restart();
        });
        supply.on_change([this](bool) { ++revision; });
        panel::add_choice("oled", {"ok", "no_frame_signal"},
                          [this](size_t broken) { frame_signal_broken = broken != 0; });
    }

    void on_stop(bool power_lost) override {
        if (!power_lost) return;
        controller = {};
        input = {};
        show();
    }

    void receive(const SpiBurst& burst) {
        if (select.level() || !clock.is_alternate(5) || !data.is_alternate(5)) return;
        bytes.clear();
        input.receive(burst, bytes);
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
    /// A row whose output is not scanned stays dark.
    unsigned level_at(unsigned x, unsigned y) const {
        if (!controller.remapped) x = kWidth - 1 - x;
        const std::optional<unsigned> row = controller.ram_row(y);
        if (!row) return 0;
        const unsigned level =
            controller.all_on ? 15 : shown[*row * kColumns + x / 2] >> (x % 2 * 4) & 15U;
        return controller.inverted ? 15 - level : level;
    }

    void describe(Report& report) const override {
        const auto& c = controller;
        report.add("back", Report{}
                               .add("lit", c.on && supply.level())
                               .add("contrast", c.contrast)
                               .add("multiplex_ratio", c.mux_rows - 1)
                               .add("display_offset", c.display_offset)
                               .add("start_line", c.start_line)
                               .add("grey_table",
                                    std::vector<int>{c.grey_table.begin(), c.grey_table.end()}));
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
