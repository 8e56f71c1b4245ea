/// The version fields of an RPS file, the format of the co-processor's firmware images.
#pragma once

#include <cstdint>
#include <string>

struct File;

struct UpdaterRpsFwVersion {
    uint8_t build = 0;
    uint8_t security = 0;
    uint8_t minor = 0;
    uint8_t major = 0;
};

struct UpdaterRpsExtFwVersion {
    uint8_t patch = 0;
    uint8_t customer_id = 0;
    uint8_t rom_id = 0;
    uint8_t chip_id = 0;
};

struct SlRpsNwpVersion {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint8_t patch = 0;
    uint8_t build = 0;
    uint8_t security = 0;
    uint8_t rom_id = 0;
    uint8_t chip_id = 0;
    uint8_t customer_id = 0;
};

/// From an open file; false if it is too short or cannot be read. Blocks on the storage service.
bool updater_rps_read_version(File* file, UpdaterRpsFwVersion* version,
                              UpdaterRpsExtFwVersion* ext_version);

/// The form in which the co-processor reports "sl_nwp_firmware".
std::string sl_rps_format_nwp_version(const SlRpsNwpVersion& version);
