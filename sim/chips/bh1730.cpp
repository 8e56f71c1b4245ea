/*
 * Answers I2C transfers as a light sensor, from a brightness that the panel sets. A write picks a
 * register and fills the ones after it; the start of either kind of transfer works out both counts
 * afresh, so the bytes read next belong to one measurement. The integration time scales the counts
 * but delays nothing.
 */
#include "sim/chips/bh1730.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sim/core/panel.h"
#include "sim/core/part.h"
#include "sim/mcu/i2c.h"

namespace sim::light_sensor {
namespace {

enum Register : uint8_t { CONTROL = 0x00, TIMING = 0x01, GAIN = 0x07, DATA0 = 0x14, DATA1 = 0x16 };

/// For our lamp, at gain 1: counts of the first photodiode for each lux and integration cycle,
/// and what the infrared one sees of that.
constexpr double kCountsPerLuxCycle = 1 / (1.017 * 38);
constexpr double kInfraredShare = 0.1;
constexpr double kGains[] = {1, 2, 64, 128};

class Bh1730 : public Part, I2cDevice {
public:
    Bh1730() {
        attach_i2c_device(kAddress, *this, "light_sensor");
        panel::add_switch("lux", 0, 100'000, [this](int64_t lux) { lux_ = lux; });
    }

    void on_reset(Reset reset) override {
        if (reset != Reset::PowerOn) return;
        registers_ = {};
        // 256 - 0xDA is 38 cycles, so 300 lux at gain 1 give 300 / 1.017, or 295 counts.
        registers_[TIMING] = 0xDA;
    }

    void describe(Report& report) const override { report.add("lux", lux_); }

private:
    void start(bool read) override {
        expects_command_ = !read;
        // Both low bits must be set, or the counts stay as they were.
        const bool measuring = (registers_[CONTROL] & 3) == 3;
        if (!measuring) return;
        const double visible =
            std::round(static_cast<double>(lux_) * kCountsPerLuxCycle * (256 - registers_[TIMING]) *
                       kGains[registers_[GAIN] & 3]);
        set_count(DATA0, visible);
        set_count(DATA1, visible * kInfraredShare);
    }

    void write(uint8_t byte) override {
        // Only the first byte after a write start is a command; without its top bit it is dropped
        // and the pointer stays.
        if (!std::exchange(expects_command_, false)) {
            registers_[pointer_++ % registers_.size()] = byte;
        } else if (byte & 0x80) {
            pointer_ = byte & 0x1F;
        }
    }

    uint8_t read() override { return registers_[pointer_++ % registers_.size()]; }

    void set_count(Register address, double counts) {
        // Strong light at a high gain stops at 0xFFFF instead of wrapping round.
        const long count = std::min(std::lround(counts), 0xFFFFL);
        registers_[address] = static_cast<uint8_t>(count);
        registers_[address + 1] = static_cast<uint8_t>(count >> 8);
    }

    std::array<uint8_t, 32> registers_{};
    uint8_t pointer_ = 0;
    bool expects_command_ = false;
    int64_t lux_ = 300;
};

} // namespace

void add_to_board() {
    add<Bh1730>();
}

} // namespace sim::light_sensor
