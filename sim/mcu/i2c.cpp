/*
 * Simulates the I2C1 master and the devices on its bus. The firmware enables it, starts a chunk
 * and then polls flags(). A byte on the wire is a pending `step_` with an end time; flags() spends
 * the time that is left, runs the step, and the step calls the device and sets the flags that tell
 * the firmware what to do next. Without a call to flags() a transfer therefore stands still.
 */
#include "sim/mcu/i2c.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/i2c.h"
#include "sim/core/cpu.h"
#include "sim/core/panel.h"
#include "sim/core/part.h"
#include "sim/mcu/gpio.h"
#include "sim/mcu/rcc.h"

namespace sim {
namespace {

namespace port = platform::i2c;

struct Slave {
    I2cDevice* device = nullptr;
    I2cFaults faults;
};

/// The master's firmware always waits for the byte that is on the wire, so there are no events:
/// the next look at the flags lasts until that byte is through.
class I2c : public Part {
public:
    // By 7-bit address. A std::map keeps its entries in place as others are added, which `slave_`
    // and the panel callbacks rely on.
    std::map<uint8_t, Slave> slaves;
    std::function<void(std::string_view)> analyser;
    bool stuck = false;

    I2c() {
        on_peripheral_reset(Peripheral::I2c1, [this] { disable(); });
        panel::add_switch("i2c_stuck", 0, 1, [this](int64_t on) { stuck = on != 0; });
    }

    // A byte takes nine clocks: eight bits and the acknowledge. A timing of 0x10000F13 gives
    // prescaler 2 and 19 + 15 + 2 = 36 periods, so 9 * 2 * 36 = 648 kernel clocks for a byte.
    void enable(const port::Config& config) {
        const uint32_t prescaler = (config.timing >> 28) + 1;
        const uint32_t periods = (config.timing & 0xFF) + (config.timing >> 8 & 0xFF) + 2;
        constexpr Time kClocksPerByte = 9;
        byte_time_ = kClocksPerByte * prescaler * periods * 1_s /
                     kernel_clock_hz(platform::rcc::Kernel::I2c1);
        // Without its peripheral clock the master stays off, and start() then does nothing.
        enabled_ = is_clocked(Peripheral::I2c1);
    }

    void disable() {
        enabled_ = false;
        flags_ = 0;
        step_ = nullptr;
        trace_.clear();
    }

    void start(const port::Chunk& chunk) {
        if (!enabled_) return;
        chunk_ = chunk;
        flags_ &= ~(port::kComplete | port::kCompleteReload | port::kTxEmpty);
        if (chunk.start != port::Start::None) {
            flags_ |= port::kBusy;
            reading_ = chunk.start != port::Start::Write;
            begin(&I2c::send_address);
        } else if (flags_ & port::kBusy) {
            go_on();
        }
    }

    uint32_t flags() {
        // While the bus is stuck, a pending step is held back and not lost; kBusy is added to the
        // answer but not stored.
        if (stuck || !step_) {
            const Poll poll;
            return stuck ? flags_ | port::kBusy : flags_;
        }
        // Waits for the rest of the byte, or not at all if its time has passed. The step is taken
        // out before it runs, because it may set the next one.
        const Access access{std::max<Time>(step_ends_ - now(), 0)};
        (this->*std::exchange(step_, nullptr))();
        return flags_;
    }

    void clear_flags(uint32_t mask) { flags_ &= ~(mask & (port::kStop | port::kNack)); }

    void write(uint8_t byte) {
        if (!(flags_ & port::kTxEmpty)) return;
        flags_ &= ~port::kTxEmpty;
        data_ = byte;
        begin(&I2c::send_data);
    }

    // Taking a byte lets the next one start. A second read in a row returns the same byte and
    // starts nothing.
    uint8_t read() {
        const bool was_full = (flags_ & port::kRxFull) != 0;
        flags_ &= ~port::kRxFull;
        if (was_full && chunk_.count > 0) begin(&I2c::receive_data);
        return data_;
    }

private:
    using Step = void (I2c::*)();

    void begin(Step step) {
        step_ = step;
        step_ends_ = now() + byte_time_;
    }

    // Both pins must be switched to alternate function 4; otherwise the address goes unanswered,
    // as if no device were there.
    bool acknowledges() const {
        const bool wired = scl_.is_alternate(4) && sda_.is_alternate(4);
        return wired && slave_ && !slave_->faults.absent && !(reading_ && slave_->faults.deaf_read);
    }

    void send_address() {
        // The chunk carries the address shifted left by one: 0xA0 finds the device at 0x50. A
        // ten-bit address finds none.
        const auto found = slaves.find(static_cast<uint8_t>(chunk_.address >> 1));
        slave_ = chunk_.ten_bit || found == slaves.end() ? nullptr : &found->second;
        written_ = 0;
        note("S");
        note(static_cast<uint8_t>((chunk_.address & 0xFE) | reading_));
        if (!acknowledges()) return refuse();
        slave_->device->start(reading_);
        go_on();
    }

    void send_data() {
        note(data_);
        // Counts from 1 after each address, so a `nack_byte` of 2 refuses the second byte. The
        // refused byte does not reach the device.
        if (++written_ == slave_->faults.nack_byte) return refuse();
        slave_->device->write(data_);
        --chunk_.count;
        go_on();
    }

    // The last byte ends the chunk at once, so the stop can be flagged while that byte still waits
    // to be read.
    void receive_data() {
        data_ = slave_->device->read();
        note(data_);
        flags_ |= port::kRxFull;
        // The clock is stretched until the firmware has taken the byte.
        if (--chunk_.count == 0) go_on();
    }

    // Decides what follows an address or a byte. Unless the chunk ends in an automatic stop, the
    // bus stays busy and waits for the next chunk.
    void go_on() {
        if (chunk_.count > 0 && reading_) {
            begin(&I2c::receive_data);
        } else if (chunk_.count > 0) {
            flags_ |= port::kTxEmpty;
        } else if (chunk_.end == port::End::AutoStop) {
            stop();
        } else {
            flags_ |= chunk_.end == port::End::Reload ? port::kCompleteReload : port::kComplete;
        }
    }

    void refuse() {
        note("N");
        flags_ |= port::kNack;
        stop();
    }

    void stop() {
        flags_ = (flags_ & ~port::kBusy) | port::kStop;
        // Hands over the whole transaction as one line, such as "S A0 00 P", and empties the trace
        // for the next.
        if (analyser) analyser(std::exchange(trace_, {}) + 'P');
    }

    void note(std::string_view symbol) {
        if (analyser) trace_.append(symbol) += ' ';
    }

    void note(uint8_t byte) {
        if (!analyser) return;
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        note(digits);
    }

    const Pin& scl_ = pin("PB8");
    const Pin& sda_ = pin("PB9");
    bool enabled_ = false;
    Time byte_time_ = 0;
    uint32_t flags_ = 0;
    port::Chunk chunk_{}; ///< Its count goes down as the bytes pass.
    bool reading_ = false;
    Slave* slave_ = nullptr;
    unsigned written_ = 0;
    uint8_t data_ = 0;
    Step step_ = nullptr;
    Time step_ends_ = 0;
    std::string trace_;
};

} // namespace

// Keeps a pointer to `device`, which must therefore outlive the bus's use of it.
void attach_i2c_device(uint8_t address, I2cDevice& device, std::string name) {
    Slave& slave = get<I2c>().slaves[address];
    slave.device = &device;
    panel::add_choice(std::move(name), {"ok", "absent", "no_read", "no_write"},
                      [&slave](size_t choice) {
                          // The first byte of a write selects the register, so the second is the
                          // one to refuse.
                          slave.faults = {.absent = choice == 1,
                                          .deaf_read = choice == 2,
                                          .nack_byte = choice == 3 ? 2U : 0U};
                      });
}

I2cFaults& i2c_faults(uint8_t address) {
    // at() throws for an address where nothing has been attached.
    return get<I2c>().slaves.at(address).faults;
}

void set_i2c_stuck(bool stuck) {
    get<I2c>().stuck = stuck;
}

void on_i2c_transaction(std::function<void(std::string_view)> listener) {
    get<I2c>().analyser = std::move(listener);
}

void add_i2c() {
    add<I2c>();
}

} // namespace sim

namespace platform::i2c {

void enable(Instance, const Config& config) {
    const sim::Access access;
    sim::get<sim::I2c>().enable(config);
}

void disable(Instance) {
    const sim::Access access;
    sim::get<sim::I2c>().disable();
}

void start(Instance, const Chunk& chunk) {
    const sim::Access access;
    sim::get<sim::I2c>().start(chunk);
}

uint32_t flags(Instance) {
    // Takes no Access here, since I2c::flags() makes its own with the time that the byte still
    // needs.
    return sim::get<sim::I2c>().flags();
}

void clear_flags(Instance, uint32_t mask) {
    const sim::Access access;
    sim::get<sim::I2c>().clear_flags(mask);
}

void write(Instance, uint8_t byte) {
    const sim::Access access;
    sim::get<sim::I2c>().write(byte);
}

uint8_t read(Instance) {
    const sim::Access access;
    return sim::get<sim::I2c>().read();
}

} // namespace platform::i2c
