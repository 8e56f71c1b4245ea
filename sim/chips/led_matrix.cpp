#include "sim/chips/led_matrix.h"

#include <algorithm>
#include <cmath>

#include "sim/core/panel.h"
#include "sim/mcu/spi.h"

namespace sim {
namespace {

constexpr unsigned kSpi2TxRequest = 9;
constexpr double kEyeGamma = 2.8;

/// The row stage is three 3-to-8 decoders behind the 74HC595. Bits 0, 1 and 6 enable one each, and
/// bits 4, 3 and 2 are their common address. The first output feeds the last column of each third.
std::optional<unsigned> selected_column(unsigned pattern) {
    const unsigned address = (pattern >> 4 & 1) | (pattern >> 2 & 2) | (pattern & 4);
    unsigned first_output = 0;
    for (const unsigned enable : {0x01U, 0x02U, 0x40U}) {
        if (pattern & enable) return (first_output + address + 23) % 24;
        first_output += 8;
    }
    return std::nullopt;
}

/// A driver's channels 8 to 15 run down the upper half; 0 to 7 run up the lower half.
constexpr std::array<unsigned, LedChain::kChannels> kRowOfChannel{15, 14, 13, 12, 11, 10, 9, 8,
                                                                  0,  1,  2,  3,  4,  5,  6, 7};

} // namespace

LedMatrix::LedMatrix(Octospi& octospi, Timers& timers)
    : timers_{timers}, scan_request_{dma_request(kSpi2TxRequest)}, pass_end_{[this] {
          if (scanning()) scan_request_.pull(scan_request_.remaining());
      }} {
    octospi.on_bytes = [this, &data = pin("PB1"), &latch = pin("PB0"),
                        &clock = pin("PB10")](std::span<const uint8_t> bytes) {
        if (power_.level() && data.is_alternate(10) && latch.is_alternate(10) &&
            clock.is_alternate(10)) {
            chain_.receive(bytes);
        }
    };
    power_.on_change([this](bool) { chain_ = {}; });
    scan_request_.on_change([this] { follow_scan(); });
    timers_.tim5.on_start = [this] { follow_scan(); };
    panel::add_switch(
        "matrix_fault", 0, 1,
        [this](int64_t fault) { power_.drive(fault ? std::optional{false} : std::nullopt); },
        250_ms);
}

bool LedMatrix::scanning() const {
    return timers_.tim5.running() && timers_.tim5.config.trigger_on_update &&
           scan_request_.armed() && is_spi_streaming(platform::spi::Instance::Spi2);
}

void LedMatrix::follow_scan() {
    if (scanning() && scan_request_.completion_interrupt_enabled()) {
        pass_end_.start_at(
            timers_.tim5.next_update(static_cast<unsigned>(scan_request_.block().size())));
    } else {
        pass_end_.stop();
    }
}

bool LedMatrix::lit() const {
    const std::span<const uint8_t> patterns = scan_request_.block();
    const bool rows = scanning() && timers_.tim5.drives_pin(2) && pin("PA1").is_alternate(2) &&
                      pin("PB13").is_alternate(5) && pin("PC1").is_alternate(3) &&
                      patterns.size() == LedChain::kLines &&
                      std::any_of(patterns.begin(), patterns.end(), [](uint8_t pattern) {
                          return selected_column(pattern).has_value();
                      });
    const bool grey_clock = timers_.tim8.config.started_by == platform::tim::Instance::Tim5 &&
                            timers_.tim8.drives_pin(4) && pin("PB2").is_alternate(3);
    return power_.level() && chain_.operating() && rows && grey_clock;
}

LedMatrix::Image<uint16_t> LedMatrix::duty() const {
    Image<uint16_t> image{};
    if (!lit()) return image;
    for (unsigned line = 0; line < LedChain::kLines; ++line) {
        const std::optional<unsigned> column = selected_column(scan_request_.block()[line]);
        for (unsigned chip = 0; column && chip < LedChain::kChips; ++chip) {
            // The chain enters at the left third, and in each third passes red, green and blue.
            const unsigned from_input = LedChain::kChips - 1 - chip;
            const unsigned x = from_input / 3 * LedChain::kLines + *column;
            for (unsigned channel = 0; channel < LedChain::kChannels; ++channel) {
                image[(kRowOfChannel[channel] * kWidth + x) * 3 + from_input % 3] =
                    chain_.pwm(chip, line, channel);
            }
        }
    }
    return image;
}

LedMatrix::Image<uint8_t> LedMatrix::picture() const {
    const Image<uint16_t> levels = duty();
    Image<uint8_t> image{};
    std::transform(levels.begin(), levels.end(), image.begin(), [](uint16_t level) {
        return level == 0 ? 0 : std::lround(255 * std::pow(level / 65535.0, 1 / kEyeGamma));
    });
    return image;
}

void LedMatrix::on_stop(bool power_lost) {
    pass_end_.stop();
    if (power_lost) chain_ = {};
}

void LedMatrix::describe(Report& report) const {
    const Image<uint16_t> levels = duty();
    report.add("front", Report{}
                            .add("lit", lit())
                            .add("powered", power_.level())
                            .add("frames", chain_.frames())
                            .add("errors", chain_.errors())
                            .add("peak_duty", *std::max_element(levels.begin(), levels.end())));
}

} // namespace sim
