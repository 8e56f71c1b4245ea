/*
 * Plays a charger on I2C that also holds the battery and switches the machine's supply. Accepted
 * register writes, cable changes and the panel's battery and load switches run settle(), which
 * books the charge moved so far and works out the new battery current. The start of a read runs
 * measure(), which settles and then fills the status and ADC registers. Between two calls of
 * settle() the current counts as constant, so it has to run whenever something that decides the
 * current changes.
 */
#include "sim/chips/bq25798.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "sim/chips/battery.h"
#include "sim/chips/usb_cable.h"
#include "sim/core/machine.h"
#include "sim/core/panel.h"
#include "sim/core/part.h"
#include "sim/mcu/gpio.h"
#include "sim/mcu/i2c.h"

namespace sim::charger {
namespace {

enum Register : uint8_t {
    VREG = 0x01,
    ICHG = 0x03,
    IINDPM = 0x06,
    TERMINATION = 0x09,
    CONTROL_0 = 0x0F,
    CONTROL_1 = 0x10,
    CONTROL_2 = 0x11,
    CONTROL_5 = 0x14,
    NTC_0 = 0x17,
    NTC_1 = 0x18,
    STATUS_0 = 0x1B,
    STATUS_1 = 0x1C,
    STATUS_2 = 0x1D,
    FLAG_0 = 0x22,
    MASK_0 = 0x28,
    ADC_CONTROL = 0x2E,
    IBUS_ADC = 0x31,
    IBAT_ADC = 0x33,
    VBUS_ADC = 0x35,
    VBAT_ADC = 0x3B,
    VSYS_ADC = 0x3D,
    TS_ADC = 0x3F,
    TDIE_ADC = 0x41,
    PART_INFORMATION = 0x48,
};

// The values go into the top three bits of STATUS_1, so they cannot be renumbered freely.
enum ChargeState : uint8_t { NotCharging = 0, Fast = 3, Taper = 4, Terminated = 7 };

/// What the running device draws from the battery's side of the converter, unless the panel
/// says otherwise.
constexpr double kLoadMa = 300;
constexpr int64_t kMostLoadMa = 5000;
constexpr int64_t kMostCellMv = 5000;
constexpr double kEfficiency = 0.9;
/// 59.2 % of the reference: the battery's thermistor at 25 degrees.
constexpr int kThermistorReading = 606;

constexpr Time kInterruptPulse = 256_us;
constexpr Time kSwitchTime = 5_ms;
constexpr Time kSwitchDelay = 10_s;
constexpr Time kPowerResetGap = 350_ms;

class Bq25798 : public Part, I2cDevice {
public:
    Bq25798() {
        restore_defaults();
        interrupt_pin_.fit_resistor(true);
        attach_i2c_device(kAddress, *this, "charger");
        usb_cable::on_change([this](bool plugged) { cable_changed(plugged); });

        panel::add_switch("battery", 0, 100, [this](int64_t percent) {
            // Books the old current against the old charge; without this call, the one below would
            // book it against the new percentage.
            settle();
            battery_.percent = static_cast<double>(percent);
            settle();
        });
        panel::add_switch("load_ma", 0, kMostLoadMa, [this](int64_t milliamps) {
            settle();
            load_ma_ = static_cast<double>(milliamps);
            settle();
        });
        // Without a value, the reading follows the cell again. It feeds only the ADC registers,
        // not the charging current, so nothing has to be settled.
        panel::add_auto_switch("battery_mv", 0, kMostCellMv,
                               [this](std::optional<int64_t> mv) { measured_cell_mv_ = mv; });
        panel::add_switch("battery_present", 0, 1, [this](int64_t present) {
            battery_present_ = present != 0;
            settle();
        });
        panel::add_switch("charger_celsius", -40, 150,
                          [this](int64_t celsius) { die_celsius_ = static_cast<int>(celsius); });
    }

    // The registers outlive a reset of the machine: defaults come back only through the
    // constructor or the reset bit in TERMINATION.
    void on_reset(Reset) override { settle(); }

    void describe(Report& report) const override {
        // A copy is brought up to the present, because a const report cannot book the charge
        // itself.
        Battery present = battery_;
        present.pass(battery_ma_, now() - settled_at_);
        report.add("battery", std::lround(std::max(present.percent, 0.0)))
            .add("charging", battery_ma_ > 0)
            .add("battery_ma", std::lround(battery_ma_));
    }

    // Does nothing while the machine runs or the switch timer is pending, so a wake-up cannot cut
    // a power reset's gap short. Otherwise the cable alone is enough, even with an empty or absent
    // battery.
    void wake() {
        const bool battery_can = battery_present_ && !battery_.exhausted();
        if (machine::powered() || switch_timer_.running()) return;
        if (usb_cable::plugged() || battery_can) machine::power_on();
    }

private:
    void start(bool read) override {
        expects_pointer_ = !read;
        // Measuring once, at the start, keeps both bytes of a reading from the same moment.
        if (read) measure();
    }

    void write(uint8_t byte) override {
        if (std::exchange(expects_pointer_, false)) {
            pointer_ = byte;
        } else {
            store(pointer_++, byte);
        }
    }

    uint8_t read() override {
        const uint8_t address = pointer_++;
        // The flags at 0x22 to 0x27 are cleared by being read; the status registers before them
        // are not.
        const bool clears = address >= FLAG_0 && address < MASK_0;
        return clears ? std::exchange(registers_[address], 0) : registers_[address];
    }

    void store(uint8_t address, uint8_t value) {
        // Writes to 0x1B to 0x27 and from 0x31 up are dropped, though the pointer still moves on.
        const bool read_only = (address >= STATUS_0 && address < MASK_0) || address >= IBUS_ADC;
        if (read_only) return;
        registers_[address] = value;

        // The defaults overwrite the reset bit as well, so it reads back as 0.
        if (address == TERMINATION && (value & 0x40)) restore_defaults();
        // The watchdog's reset bit clears itself.
        if (address == CONTROL_1) registers_[address] &= 0xF7;
        if (address == CONTROL_2 && (value & 0x06)) {
            // Bit 0 chooses 5 ms over 10 s. The mode is read when the timer fires, not now, so a
            // later write can still change it.
            switch_timer_.start(value & 1 ? kSwitchTime : kSwitchDelay);
        }
        settle();
    }

    int word(Register address) const { return registers_[address] << 8 | registers_[address + 1]; }

    // Stores the high byte first. A negative value becomes two's complement: -300 is stored as
    // 0xFED4.
    void set_word(Register address, double value) {
        const auto bits = static_cast<uint16_t>(std::lround(value));
        registers_[address] = static_cast<uint8_t>(bits >> 8);
        registers_[address + 1] = static_cast<uint8_t>(bits);
    }

    void restore_defaults() {
        registers_ = {};
        set_word(VREG, 420);
        // Currents are in steps of 10 mA, so this is 2000 mA, and the input limit below is 3000
        // mA.
        set_word(ICHG, 200);
        set_word(IINDPM, 300);
        registers_[TERMINATION] = 0x05;
        registers_[CONTROL_0] = 0xA2;
        registers_[CONTROL_1] = 0x85;
        registers_[CONTROL_2] = 0x40;
        registers_[CONTROL_5] = 0x16;
        registers_[NTC_0] = 0x7A;
        registers_[NTC_1] = 0x54;
        registers_[ADC_CONTROL] = 0x30;
        registers_[PART_INFORMATION] = 0x19;
    }

    /// Books the current that has flowed since the last call, and works out what flows from now
    /// on. Nothing is scheduled: the firmware asks every second, which is often enough.
    void settle() {
        // exchange() moves settled_at_ to the present and hands back the old time, so no interval
        // is booked twice.
        battery_.pass(battery_ma_, now() - std::exchange(settled_at_, now()));
        // Cleared first, so that the early returns below leave no current flowing.
        state_ = NotCharging;
        battery_ma_ = 0;

        if (!usb_cable::plugged()) {
            if (!machine::powered()) return;
            if (!battery_present_ || battery_.exhausted()) return machine::power_off();
            battery_ma_ = -load_ma_;
        } else if (battery_present_ && (registers_[CONTROL_0] & 0x20)) {
            charge();
        }
    }

    void charge() {
        if (battery_.full()) {
            state_ = Terminated;
            return;
        }
        const double input_ma = word(IINDPM) * 10.0;
        // The input's power after losses, as a current at the cell's voltage, less the load. With
        // 500 mA at 5000 mV and a cell at 4000 mV, 500 * 5000 * 0.9 / 4000 is 562.5, which leaves
        // 262.5 mA beside a load of 300 mA. A heavier load can make this negative; the battery
        // then supplies the difference.
        const double spare_ma =
            input_ma * usb_cable::vbus_mv() * kEfficiency / battery_.millivolts(0) - load_ma_;
        const double offered_ma = std::min(word(ICHG) * 10.0, spare_ma);
        // Taper means that the cell, not the charger's settings or the input, limits the current.
        state_ = offered_ma > battery_.accepted_milliamps() ? Taper : Fast;
        battery_ma_ = std::min(offered_ma, battery_.accepted_milliamps());
    }

    void measure() {
        settle();
        const bool plugged = usb_cable::plugged();
        constexpr uint8_t kVbusAndPowerGood = 0x0B;
        constexpr uint8_t kDedicatedPort = 3 << 1;
        registers_[STATUS_0] = plugged ? kVbusAndPowerGood : 0;
        registers_[STATUS_1] = static_cast<uint8_t>(state_ << 5 | (plugged ? kDedicatedPort : 0));
        registers_[STATUS_2] = battery_present_;
        // While the ADC is off, its registers keep their last readings.
        if (!(registers_[ADC_CONTROL] & 0x80)) return;

        const double vbus_mv = usb_cable::vbus_mv();
        const double cell_mv =
            !battery_present_ ? 0 : measured_cell_mv_.value_or(battery_.millivolts(battery_ma_));
        // With the cable in, the system gets at least 3.5 V even if the cell is lower or absent.
        const double system_mv = plugged ? std::max(cell_mv, 3500.0) : cell_mv;
        const double system_mw = (load_ma_ + battery_ma_) * system_mv;
        set_word(IBUS_ADC, vbus_mv > 0 ? system_mw / kEfficiency / vbus_mv : 0);
        set_word(IBAT_ADC, battery_ma_);
        set_word(VBUS_ADC, vbus_mv);
        set_word(VBAT_ADC, cell_mv);
        set_word(VSYS_ADC, system_mv);
        set_word(TS_ADC, kThermistorReading);
        set_word(TDIE_ADC, die_celsius_ * 2);
    }

    void cable_changed(bool plugged) {
        // A new source is not trusted with more than any USB port can give.
        if (plugged) set_word(IINDPM, 50);
        // Comes after the new input limit, so that charging starts within 500 mA.
        settle();
        if (plugged) wake();

        // The flag is set even if the mask keeps the pin quiet, so a host that polls still finds
        // the event.
        registers_[FLAG_0] |= 1;
        if (registers_[MASK_0] & 1) return;
        interrupt_pin_.drive(false);
        pulse_timer_.start(kInterruptPulse);
    }

    /// Carries out what SDRV_CTRL asks for. With no mode left in it, a power reset's gap is over.
    void operate_switch() {
        const int mode = registers_[CONTROL_2] >> 1 & 3;
        // Clearing the mode lets the timer's second run, after a power reset's gap, find 0 and
        // wake the machine.
        registers_[CONTROL_2] &= 0xF9;
        if (mode == 0) return wake();
        if (mode == 3) switch_timer_.start(kPowerResetGap);
        // Ship mode and shutdown cut off only the battery.
        if (mode == 3 || !usb_cable::plugged()) machine::power_off();
    }

    void on_stop(bool) override {
        // The load ends with the machine, so a discharge stops here, while a charge goes on.
        battery_.pass(battery_ma_, now() - std::exchange(settled_at_, now()));
        battery_ma_ = std::max(battery_ma_, 0.0);
    }

    std::array<uint8_t, 256> registers_{};
    uint8_t pointer_ = 0;
    bool expects_pointer_ = false;

    Battery battery_;
    double load_ma_ = kLoadMa;
    /// What the charger's converter reads in place of the cell's own voltage.
    std::optional<int64_t> measured_cell_mv_;
    bool battery_present_ = true;
    // Positive while charging, negative while discharging.
    double battery_ma_ = 0;
    Time settled_at_ = 0;
    ChargeState state_ = NotCharging;
    int die_celsius_ = 30;

    Pin& interrupt_pin_ = pin("PC6");
    Timer pulse_timer_{[this] { interrupt_pin_.drive(std::nullopt); }};
    Timer switch_timer_{[this] { operate_switch(); }};
};

} // namespace

void press_wake_button() {
    get<Bq25798>().wake();
}

void add_to_board() {
    add<Bq25798>();
}

} // namespace sim::charger
