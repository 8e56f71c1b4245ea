/*
 * Passes display bytes to the driver chain as they arrive, but works out the row scan on demand.
 * catch_up() computes from the simulated time how many TIM5 updates and SPI2 bytes have gone by,
 * and replays them into the shift register, its latch and one pattern per line. lit(), duty(),
 * picture() and describe() reach it through row_patterns(), so it is const and works on mutable
 * state. A channel that waits for TIM5 is replayed burst by burst, a free one as a stream dated by
 * stream_start_. follow_scan() also times the end of a pass while the completion interrupt is
 * enabled.
 */
#include "sim/chips/led_matrix.h"

#include <algorithm>
#include <cmath>

#include "sim/core/panel.h"

namespace sim {
namespace {

constexpr unsigned kSpi2TxRequest = 9;
/// GPDMA1's trigger input 46 is TIM5's trigger output.
constexpr uint8_t kTim5Trigger = 46;
constexpr double kEyeGamma = 2.8;
/// Lines further back leave no trace in the row stage, so catching up skips them.
constexpr uint64_t kLinesKept = 2 * LedChain::kLines;

constexpr auto kRowSpi = platform::spi::Instance::Spi2;

/// The row stage is three 3-to-8 decoders behind the 74HC595. Bits 0, 1 and 6 enable one each, and
/// bits 4, 3 and 2 are their common address. Output n feeds column n of each third.
std::optional<unsigned> selected_column(std::optional<uint8_t> pattern) {
    if (!pattern) return std::nullopt;
    // For 0x58, bits 4 and 3 give address 1 + 2 = 3 and bit 6 enables the third decoder, so the
    // column is 16 + 3 = 19.
    const unsigned address = (*pattern >> 4 & 1) | (*pattern >> 2 & 2) | (*pattern & 4);
    unsigned first_output = 0;
    for (const unsigned enable : {0x01U, 0x02U, 0x40U}) {
        // With several enable bits set, the lowest one wins.
        if (*pattern & enable) return first_output + address;
        first_output += 8;
    }
    return std::nullopt;
}

/// A driver's channels 8 to 15 run down the upper half; 0 to 7 run up the lower half.
constexpr std::array<unsigned, LedChain::kChannels> kRowOfChannel{15, 14, 13, 12, 11, 10, 9, 8,
                                                                  0,  1,  2,  3,  4,  5,  6, 7};

} // namespace

LedMatrix::LedMatrix(Octospi& octospi, Timers& timers)
    : timers_{timers}, scan_request_{dma_request(kSpi2TxRequest)}, pass_end_{
                                                                       [this] { follow_scan(); }} {
    octospi.on_bytes = [this, &data = pin("PB1"), &latch = pin("PB0"),
                        &clock = pin("PB10")](std::span<const uint8_t> bytes) {
        // Bytes sent while the supply is off, or while one of the three pins is not routed, never
        // reach the chain.
        if (power_.level() && data.is_alternate(10) && latch.is_alternate(10) &&
            clock.is_alternate(10)) {
            chain_.receive(bytes);
        }
    };
    // A change in either direction empties the chain, so the firmware has to configure and enable
    // it again.
    power_.on_change([this](bool) { chain_ = {}; });
    scan_request_.serve({.name = "SPI2", .trigger = kTim5Trigger});
    scan_request_.on_change([this] { follow_scan(); });
    scan_request_.before_access([this] { catch_up(); });
    timers_.tim5.on_start = [this] {
        // updates_done_ counts from the timer's start, so it must be zero before catch_up()
        // compares it with the updates due since the new start.
        updates_done_ = 0;
        follow_scan();
    };
    panel::add_switch(
        "matrix_fault", 0, 1,
        [this](int64_t fault) { power_.drive(fault ? std::optional{false} : std::nullopt); },
        250_ms);
}

bool LedMatrix::streaming() const {
    return scan_request_.armed() && is_spi_streaming(kRowSpi);
}

bool LedMatrix::triggered() const {
    return scan_request_.trigger() == kTim5Trigger;
}

std::optional<Time> LedMatrix::latch_time(uint64_t number) const {
    const Tim& tim5 = timers_.tim5;
    // Without a routed output there is no latch edge, and the callers then leave the 74HC595's
    // outputs alone.
    if (!tim5.drives_pin(2) || !pin("PA1").is_alternate(2)) return std::nullopt;
    const Time update = tim5.started() + static_cast<Time>(number) * tim5.period();
    // In PWM mode 1 the output is active below the compare value, so inverted it rises there.
    const platform::tim::Channel& channel = tim5.channels[1];
    return channel.inverted ? update + tim5.counts(channel.compare) : update;
}

void LedMatrix::shift_in(size_t count) const {
    const bool wired = pin("PB13").is_alternate(5) && pin("PC1").is_alternate(3);
    while (count > 0) {
        const std::span<const uint8_t> bytes = scan_request_.pull(count);
        if (bytes.empty()) return;
        count -= bytes.size();
        // The bytes have left the DMA all the same; with clock or data unrouted, only the register
        // misses them.
        if (!wired) continue;
        shifted_.clear();
        shift_register_.receive({.frames = bytes, .format = spi_format(kRowSpi)}, shifted_);
    }
}

void LedMatrix::skip(uint64_t count) const {
    // Whole passes over the block change nothing but the flags that the first one sets.
    const size_t left = scan_request_.remaining();
    const size_t block = scan_request_.block().size();
    // A skip that ends within this pass is pulled directly. So is one over an empty block, by
    // which the remainder below could not be taken.
    if (count < left || block == 0) {
        scan_request_.pull(static_cast<size_t>(std::min<uint64_t>(count, left)));
        return;
    }
    scan_request_.pull(left);
    // With 10 bytes left of a 24-byte block, a count of 100 pulls the 10 and then 90 % 24 = 18,
    // which ends at the same place in the block.
    scan_request_.pull(static_cast<size_t>((count - left) % block));
}

void LedMatrix::take_latch(uint64_t number) const {
    if (latch_time(number)) storage_ = shift_register_.value();
    // The line that the next update starts shows what the register holds.
    row_patterns_[number % LedChain::kLines] = storage_;
}

// Settles first whether the bytes are triggered or free, because that decides which replay runs.
// Then it replays the updates gone by, and last the free bytes that followed the last latch.
void LedMatrix::catch_up() const {
    const Time until = now();
    const bool streams = streaming();
    if (!streams || triggered()) {
        stream_start_ = kNever;
    } else if (stream_start_ == kNever) {
        // The stream is dated from the previous catch-up. One runs before an access to the channel
        // and another on its change, so that is the moment when the change was made.
        stream_start_ = caught_up_;
        streamed_ = 0;
    }
    caught_up_ = until;
    const Tim& tim5 = timers_.tim5;
    if (tim5.running() && is_clocked(Peripheral::Tim5)) {
        if (stream_start_ != kNever) {
            catch_up_streamed(until);
        } else {
            catch_up_triggered(until);
        }
    }
    // This also runs while TIM5 stands still, as a free stream does not wait for it. Only the last
    // eight bits matter to the register, so of 1000 bytes behind, 936 are skipped and 64 shifted
    // in.
    if (stream_start_ != kNever) {
        const auto sent = static_cast<uint64_t>((until - stream_start_) / spi_frame_time(kRowSpi));
        const uint64_t behind = sent - std::min(sent, streamed_);
        constexpr uint64_t kBytesKept = 64;
        skip(behind - std::min(behind, kBytesKept));
        shift_in(static_cast<size_t>(std::min(behind, kBytesKept)));
        streamed_ = std::max(sent, streamed_);
    }
}

void LedMatrix::catch_up_triggered(Time until) const {
    const Tim& tim5 = timers_.tim5;
    const auto due = static_cast<uint64_t>((until - tim5.started()) / tim5.period());
    const bool fed = streaming() && tim5.config.trigger_on_update;
    // With a burst of 0 the latches are still replayed, and take in what the register already
    // holds.
    const size_t burst = fed ? scan_request_.burst_bytes() : 0;
    // With no updates done and 100 due, 52 are skipped along with their bursts, and 53 to 100 are
    // replayed.
    if (due > updates_done_ + kLinesKept) {
        const uint64_t skipped = due - kLinesKept - updates_done_;
        skip(skipped * burst);
        updates_done_ += skipped;
    }
    const Time frame = spi_frame_time(kRowSpi);
    for (uint64_t number = updates_done_ + 1; number <= due; ++number) {
        const Time update = tim5.started() + static_cast<Time>(number) * tim5.period();
        const std::optional<Time> latch = latch_time(number);
        // Each update lets one burst go; the latch takes the bytes that are in by then.
        size_t before = 0;
        if (latch && *latch > update && frame > 0) {
            // Only whole frames count: a byte still on its way when the latch rises goes in after
            // it.
            before = std::min(burst, static_cast<size_t>((*latch - update) / frame));
        }
        shift_in(before);
        take_latch(number);
        shift_in(burst - before);
    }
    updates_done_ = std::max(updates_done_, due);
}

void LedMatrix::catch_up_streamed(Time until) const {
    // Without a trigger, the channel feeds SPI2 as fast as it sends, whatever the scan does.
    const Tim& tim5 = timers_.tim5;
    const Time frame = spi_frame_time(kRowSpi);
    const auto due = static_cast<uint64_t>((until - tim5.started()) / tim5.period());
    const auto sent_by = [&](Time time) -> uint64_t {
        return time > stream_start_ ? static_cast<uint64_t>((time - stream_start_) / frame) : 0;
    };
    if (due > updates_done_ + kLinesKept) {
        // The stream has to jump along with the updates, or the first latches replayed would take
        // in bytes that are far too old.
        updates_done_ = due - kLinesKept;
        const uint64_t sent =
            sent_by(tim5.started() + static_cast<Time>(updates_done_) * tim5.period());
        skip(sent - std::min(sent, streamed_));
        streamed_ = std::max(sent, streamed_);
    }
    for (uint64_t number = updates_done_ + 1; number <= due; ++number) {
        const std::optional<Time> latch = latch_time(number);
        // A latch still to come is left for the next catch-up, so updates_done_ may stop short of
        // `due`.
        if (latch && *latch > until) break;
        if (latch) {
            const uint64_t sent = sent_by(*latch);
            shift_in(sent - std::min(sent, streamed_));
            streamed_ = std::max(sent, streamed_);
        }
        take_latch(number);
        updates_done_ = number;
    }
}

std::optional<Time> LedMatrix::next_pass_end() const {
    if (!streaming()) return std::nullopt;
    const size_t left = scan_request_.remaining();
    if (stream_start_ != kNever) {
        // A free stream ends its pass once the bytes left have been sent, whatever TIM5 does.
        return stream_start_ + static_cast<Time>(streamed_ + left) * spi_frame_time(kRowSpi);
    }
    const Tim& tim5 = timers_.tim5;
    const size_t burst = scan_request_.burst_bytes();
    if (!tim5.running() || !tim5.config.trigger_on_update || burst == 0) return std::nullopt;
    // Rounded up, so 5 bytes left in bursts of 2 need 3 updates. The end falls on the update that
    // releases the last burst, which is therefore due when the timer fires.
    const uint64_t bursts = (left + burst - 1) / burst;
    return tim5.started() + static_cast<Time>(updates_done_ + bursts) * tim5.period();
}

// Runs on a change of the channel, on a start of TIM5 and when pass_end_ fires, which thereby sets
// itself for the next pass. The catch-up must come first, as next_pass_end() counts from
// updates_done_ and streamed_.
void LedMatrix::follow_scan() {
    catch_up();
    const std::optional<Time> end =
        scan_request_.completion_interrupt_enabled() ? next_pass_end() : std::nullopt;
    if (end) {
        pass_end_.start_at(*end);
    } else {
        pass_end_.stop();
    }
}

const std::array<std::optional<uint8_t>, LedChain::kLines>& LedMatrix::row_patterns() const {
    catch_up();
    return row_patterns_;
}

bool LedMatrix::lit() const {
    const Tim& tim5 = timers_.tim5;
    // This call catches up, and duty() and describe() rely on it when they read row_patterns_
    // directly afterwards.
    const auto& patterns = row_patterns();
    const bool rows =
        tim5.running() && is_clocked(Peripheral::Tim5) && tim5.config.trigger_on_update &&
        std::any_of(patterns.begin(), patterns.end(),
                    [](auto pattern) { return selected_column(pattern).has_value(); });
    const bool grey_clock = timers_.tim8.config.started_by == platform::tim::Instance::Tim5 &&
                            timers_.tim8.drives_pin(4) && pin("PB2").is_alternate(3);
    return power_.level() && chain_.operating() && rows && grey_clock;
}

LedMatrix::Image<uint16_t> LedMatrix::duty() const {
    Image<uint16_t> image{};
    if (!lit()) return image;
    for (unsigned line = 0; line < LedChain::kLines; ++line) {
        const std::optional<unsigned> column = selected_column(row_patterns_[line]);
        for (unsigned chip = 0; column && chip < LedChain::kChips; ++chip) {
            // The chain enters at the left third, and in each third passes red, green and blue.
            const unsigned from_input = LedChain::kChips - 1 - chip;
            // Chip 4 is 4 places from the input: 4 / 3 = 1 puts it in the middle third, where
            // column 5 is x = 29, and 4 % 3 = 1 makes it green.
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
        // The power lifts dark levels: 65535 becomes 255, 32768 becomes 199, and even 1 becomes 5.
        return level == 0 ? 0 : std::lround(255 * std::pow(level / 65535.0, 1 / kEyeGamma));
    });
    return image;
}

void LedMatrix::on_stop(bool power_lost) {
    // The bytes and latches up to the stop are replayed before the counters that date them are
    // cleared.
    catch_up();
    pass_end_.stop();
    updates_done_ = 0;
    stream_start_ = kNever;
    // With the supply still on, the chain, the register and the patterns keep their contents.
    if (!power_lost) return;
    chain_ = {};
    shift_register_ = {};
    storage_ = 0;
    row_patterns_ = {};
}

void LedMatrix::describe(Report& report) const {
    const Image<uint16_t> levels = duty();
    std::vector<int> rows;
    // -1 marks a line not scanned yet, a value that no 8-bit pattern can take.
    for (const std::optional<uint8_t> pattern : row_patterns_) rows.push_back(pattern.value_or(-1));
    report.add("front", Report{}
                            .add("lit", lit())
                            .add("powered", power_.level())
                            .add("frames", chain_.frames())
                            .add("errors", chain_.errors())
                            .add("row_patterns", rows)
                            .add("peak_duty", *std::max_element(levels.begin(), levels.end())));
}

} // namespace sim
