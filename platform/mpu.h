/// The memory protection unit.
#pragma once

#include <cstdint>

namespace platform::mpu {

enum class Access : uint8_t { PrivilegedReadOnly, ReadOnly, ReadWrite };

struct Region {
    uint32_t base;
    /// The address of the last byte.
    uint32_t limit;
    Access access;
    bool executable;
    uint8_t attribute_index;
};

void set_attribute(uint8_t index, uint8_t attribute);
void set_region(uint8_t number, const Region& region);

/// While enabled, privileged code keeps the default memory map outside the regions.
void set_enabled(bool enabled);

} // namespace platform::mpu
