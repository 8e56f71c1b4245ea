/*
 * Sends commands and pixel data to the simulated display through the SPI and GPIO drivers, and
 * judges the result by the picture that it shows. Both tests wire up the pins once and then run a
 * table of cases. A case first puts the display back into a known state, so that nothing is left
 * over from the one before. A transfer ends by raising the select line, because the simulator
 * copies RAM into the visible picture at that moment.
 */
#include "sim/chips/ssd1320.h"

#include <algorithm>
#include <set>
#include <vector>

#include "platform/gpio.h"
#include "platform/rcc.h"
#include "platform/spi.h"
#include "sim/core/complaint.h"
#include "tests/support/firmware_test.h"

namespace {

namespace gpio = platform::gpio;
namespace spi = platform::spi;
using Bytes = std::vector<uint8_t>;

constexpr gpio::Pin kClock{gpio::Port::A, 5};
constexpr gpio::Pin kData{gpio::Port::A, 7};
constexpr gpio::Pin kSelect{gpio::Port::A, 6};
constexpr gpio::Pin kCommand{gpio::Port::C, 4};
constexpr gpio::Pin kSupply{gpio::Port::C, 0};
constexpr unsigned kSpi1Clock = 1U << 12;

/// The controller takes mode 3, most significant bit first, in bytes.
constexpr spi::Config kFormat{.mode = spi::Role::Master,
                              .transfer_dir = spi::Direction::SimplexTx,
                              .clk_polarity = spi::Polarity::IdleHigh,
                              .clk_phase = spi::Phase::SecondEdge};

// The level goes first, so that the pin does not drive a stale level when it becomes an output.
void output(gpio::Pin pin, bool high) {
    gpio::write(pin, high);
    gpio::set_mode(pin, gpio::Mode::Output);
}

// The simulated display takes bytes only while clock and data are on alternate function 5, and its
// picture is black without the supply.
void wire_up() {
    for (const gpio::Pin pin : {kClock, kData}) {
        gpio::set_alternate_function(pin, 5);
        gpio::set_mode(pin, gpio::Mode::Alternate);
    }
    output(kSelect, true);
    output(kCommand, false);
    output(kSupply, true);
    namespace rcc = platform::rcc;
    rcc::set_enable_bits(rcc::Group::Apb2, rcc::enable_bits(rcc::Group::Apb2) | kSpi1Clock);
    rcc::set_reset_bits(rcc::Group::Apb2, rcc::reset_bits(rcc::Group::Apb2) & ~kSpi1Clock);
}

/// One selection of the chip, with the data/command line as `data` says.
void send(bool data, const Bytes& bytes, const spi::Config& format = kFormat) {
    // The display reads this line when bytes arrive, so it must be settled before the first one.
    gpio::write(kCommand, data);
    spi::configure(spi::Instance::Spi1, format);
    spi::set_internal_select(spi::Instance::Spi1, true);
    spi::set_enabled(spi::Instance::Spi1, true);
    spi::start(spi::Instance::Spi1);
    gpio::write(kSelect, false);
    for (const uint8_t byte : bytes) {
        while (!spi::has_tx_room(spi::Instance::Spi1)) {
        }
        spi::write(spi::Instance::Spi1, byte);
    }
    // The display ignores the clock while it is deselected, so raising select before the last bit
    // is out would lose the end of the transfer.
    while (!spi::is_tx_complete(spi::Instance::Spi1)) {
    }
    gpio::write(kSelect, true);
    spi::set_enabled(spi::Instance::Spi1, false);
}

/// The row mapping of the panel: 80 rows, from the middle of the controller's outputs.
const Bytes kPanelRows{0xA8, 0x4F, 0xD3, 0x78, 0xA2, 0x00};

/// Lights one RAM row.
void light_ram_row(uint8_t row) {
    // Columns 0 to 79 and a single row: 80 bytes of two pixels each fill the 160 pixels, and
    // setting the ranges also moves the write position to their start.
    send(false, {0x21, 0x00, 0x4F, 0x22, row, row});
    send(true, Bytes(80, 0xFF));
}

/// The panel rows with any light in them.
std::set<unsigned> lit_rows() {
    const sim::oled::Picture picture = sim::oled::picture();
    std::set<unsigned> rows;
    for (unsigned y = 0; y < sim::oled::kHeight; ++y) {
        const auto row = picture.begin() + y * sim::oled::kWidth;
        if (std::any_of(row, row + sim::oled::kWidth, [](uint8_t level) { return level; })) {
            rows.insert(y);
        }
    }
    return rows;
}

FIRMWARE_TEST(Ssd1320, TakesOnlyTheFramingThatItSamples) {
    struct Case {
        const char* name;
        spi::Config format;
        bool readable;
    };
    auto with = [](auto change) {
        spi::Config format = kFormat;
        change(format);
        return format;
    };
    // Modes 0 and 3 both sample on the rising edge, so both are readable. Mode 2 samples on the
    // falling edge.
    const Case cases[] = {
        {"mode 3", kFormat, true},
        {"mode 0", with([](spi::Config& f) {
             f.clk_polarity = spi::Polarity::IdleLow;
             f.clk_phase = spi::Phase::FirstEdge;
         }),
         true},
        {"least significant bit first",
         with([](spi::Config& f) { f.bit_order = spi::BitOrder::LsbFirst; }), false},
        {"mode 2", with([](spi::Config& f) { f.clk_phase = spi::Phase::FirstEdge; }), false},
        {"16-bit frames", with([](spi::Config& f) { f.data_width = 16; }), false},
        {"CRC", with([](spi::Config& f) { f.crc_mode = true; }), false},
    };
    wire_up();
    for (const Case& c : cases) {
        // Switched off in the good format first, so that a garbled 0xAF later leaves the panel
        // black instead of showing the previous case.
        send(false, {0xAE}, kFormat);
        send(false, kPanelRows, kFormat);
        send(false, {0x21, 0x00, 0x4F, 0x22, 0x00, 0x9F}, kFormat);
        send(true, Bytes(80 * 160, 0), kFormat);
        send(false, {0x21, 0x00, 0x4F, 0x22, 0x00, 0x9F, 0xA1, 0xAF}, c.format);
        // The low half of a byte is the left pixel: 0x1F gives levels 15 and 1, and 0x80 gives 0
        // and 8. Times 17, that is 255, 17, 0 and 136.
        send(true, {0x1F, 0x80}, c.format);

        sim::oled::Picture expected{};
        expected[0] = 255;
        expected[1] = 17;
        expected[3] = 136;
        EXPECT_EQ(sim::oled::picture() == expected, c.readable) << c.name;
    }
}

FIRMWARE_TEST(Ssd1320, ShowsTheRowsThatItsRowMappingPutsOnThePanel) {
    struct Case {
        const char* name;
        Bytes commands;
        std::set<unsigned> rows; ///< Where RAM rows 0 and 70 appear.
    };
    const Case cases[] = {
        {"the panel's mapping", {}, {0, 70}},
        {"one output further", {0xD3, 0x77}, {1, 71}},
        {"the start line one row back", {0xA2, 0x9F}, {1, 71}},
        {"the start line one row on", {0xA2, 0x01}, {69}},
        {"64 rows scanned", {0xA8, 0x3F}, {0}},
        {"scanned upwards", {0xC8}, {79, 9}},
        {"the controller's own mapping", {0xA8, 0x9F, 0xD3, 0x00}, {30}},
        {"a multiplex ratio that it refuses", {0xA8, 0x05}, {0, 70}},
    };
    wire_up();
    for (const Case& c : cases) {
        // Undoes the 0xC8 of an earlier case; kPanelRows then restores the other three settings.
        send(false, {0xA1, 0xC0, 0xAF});
        send(false, kPanelRows);
        send(false, {0x21, 0x00, 0x4F, 0x22, 0x00, 0x9F});
        send(true, Bytes(80 * 160, 0));
        light_ram_row(0);
        light_ram_row(70);
        if (!c.commands.empty()) send(false, c.commands);
        EXPECT_EQ(lit_rows(), c.rows) << c.name;
    }
    const auto& said = sim::complaints();
    EXPECT_NE(std::find(said.begin(), said.end(), "SSD1320: command A8 does not take 05"),
              said.end());
}

} // namespace
