/// Starts and stops the firmware. A request takes effect when the current access or event ends.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/entry.h"

namespace sim::machine {

/// Gives the machine a fresh copy of the firmware for each start.
class Image {
public:
    virtual ~Image() = default;
    virtual const platform::VectorTable& load() = 0;
    virtual void unload() = 0;
};

/// Builds the processor core and the backup SRAM, before any other part.
void add_core();

/// Powers the board and runs it until `quit`.
void run(Image& image);
void quit();

/// Resets the microcontroller alone.
void reset();

/// Removes or restores the system supply. Time, the backup domain and the charger run on.
void power_off();
void power_on();
bool powered();

/// Drops power and restores it at once.
void power_cut();

/// Stands in for the image at `address`, such as the updater stage. `image` is called when the
/// firmware has jumped there and stopped; the microcontroller then stays halted until `reset`.
void on_jump(uint32_t address, std::function<void()> image);

/// Starts of the firmware, not counting the first.
unsigned resets();

} // namespace sim::machine
