#include "lib/update/sl_rps.h"

#include "lib/storage/storage.h"
#include "lib/vesk/vesk.h"

#include <array>

namespace {

constexpr uint32_t kVersionOffset = 12;
constexpr uint32_t kExtVersionOffset = 44;

template <typename FourBytes>
bool read_field(File* file, uint32_t offset, FourBytes* field) {
    std::array<uint8_t, 4> bytes;
    if (!storage_file_seek(file, offset, true) ||
        storage_file_read(file, bytes.data(), bytes.size()) != bytes.size()) {
        return false;
    }
    *field = {bytes[0], bytes[1], bytes[2], bytes[3]};
    return true;
}

} // namespace

bool updater_rps_read_version(File* file, UpdaterRpsFwVersion* version,
                              UpdaterRpsExtFwVersion* ext_version) {
    vesk_assert(file && version && ext_version);
    return read_field(file, kVersionOffset, version) &&
           read_field(file, kExtVersionOffset, ext_version);
}

std::string sl_rps_format_nwp_version(const SlRpsNwpVersion& version) {
    return vesk::format("%x%x.%u.%u.%u.%u.%u.%u", version.chip_id, version.rom_id, version.major,
                        version.minor, version.security, version.patch, version.customer_id,
                        version.build);
}
