/// The I2C1 bus, seen from the chips on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sim {

/// A slave. The controller calls it only between a START with its address and the STOP.
class I2cDevice {
public:
    virtual ~I2cDevice() = default;

    virtual void start(bool read) = 0;
    virtual void write(uint8_t byte) = 0;
    virtual uint8_t read() = 0;
};

/// Ways in which a slave can fail.
struct I2cFaults {
    bool absent = false;    ///< Does not acknowledge its address.
    bool deaf_read = false; ///< Does not acknowledge its address when it is to be read.
    unsigned nack_byte = 0; ///< Refuses the nth byte of every write, counting from 1.
};

/// Hangs `device` on the bus at a 7-bit address, and gives the panel a switch `name` for its
/// faults.
void attach_i2c_device(uint8_t address, I2cDevice& device, std::string name);
I2cFaults& i2c_faults(uint8_t address);
/// Holds the bus busy, as a slave does that keeps the clock low.
void set_i2c_stuck(bool stuck);

/// A bus analyser: calls `listener` at each STOP with a line such as "S D6 01 03 48 P". A byte
/// that was not acknowledged is followed by "N".
void on_i2c_transaction(std::function<void(std::string_view)> listener);

void add_i2c();

} // namespace sim
