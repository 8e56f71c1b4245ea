#include "applications/services/power/pd_protocol.h"

#include "lib/bytes/bytes.h"

#include <algorithm>

namespace {

/// Bits `first` to `last` of a word, counting in `unit`s.
struct Field {
    uint8_t first;
    uint8_t last;
    uint32_t unit = 1;

    constexpr uint32_t mask() const { return (uint32_t{2} << (last - first)) - 1; }
    constexpr uint32_t get(uint32_t word) const { return (word >> first & mask()) * unit; }
    constexpr uint32_t put(uint32_t value) const { return (value / unit & mask()) << first; }
};

namespace header {
constexpr Field Type{0, 4}, DataRole{5, 5}, Revision{6, 7}, PowerRole{8, 8}, Id{9, 11};
constexpr Field Objects{12, 14}, Extended{15, 15};
} // namespace header

/// What a source offers, and in the fixed form also what a sink can take.
namespace PdPowerDataObject {
constexpr Field Type{30, 31}, AugmentedType{28, 29};
constexpr uint32_t TypeFixed = 0, TypeAugmented = 3, AugmentedProgrammable = 0;
constexpr Field FixedCurrent{0, 9, 10}, FixedVoltage{10, 19, 50}, UsbDataSupport{26, 26};
constexpr Field PpsCurrent{0, 6, 50}, PpsVoltageMin{8, 15, 100}, PpsVoltageMax{17, 24, 100};
} // namespace PdPowerDataObject

namespace request {
constexpr Field NoUsbSuspend{24, 24}, UsbDataSupport{25, 25}, Position{28, 31};
constexpr Field FixedCurrentMax{0, 9, 10}, FixedCurrentTarget{10, 19, 10};
constexpr Field PpsCurrent{0, 6, 50}, PpsVoltage{9, 20, 20};
} // namespace request

/// What connector and charger are built for, mA.
constexpr uint32_t CurrentLimit = 3000;

std::optional<PowerPdSupply> parse_supply(uint32_t object, uint8_t position) {
    using namespace PdPowerDataObject;
    if (Type.get(object) == TypeFixed) {
        const uint32_t voltage = FixedVoltage.get(object);
        return {{voltage, voltage, std::min(FixedCurrent.get(object), CurrentLimit), position, true}};
    }
    if (Type.get(object) == TypeAugmented && AugmentedType.get(object) == AugmentedProgrammable) {
        return {{PpsVoltageMin.get(object), PpsVoltageMax.get(object),
                 std::min(PpsCurrent.get(object), CurrentLimit), position, false}};
    }
    return std::nullopt;
}

} // namespace

PdPacket pd_packet_parse(const PdBuffer& buffer) {
    ByteReader reader{buffer};
    const uint16_t word = reader.u16();
    PdPacket packet{.header = {
                        .msg_type = static_cast<uint8_t>(header::Type.get(word)),
                        .data_role = header::DataRole.get(word) != 0,
                        .revision = static_cast<PdRevision>(header::Revision.get(word)),
                        .power_role = header::PowerRole.get(word) != 0,
                        .msg_id = static_cast<uint8_t>(header::Id.get(word)),
                        .nb_objects = static_cast<uint8_t>(header::Objects.get(word)),
                        .extended = header::Extended.get(word) != 0,
                    }};
    for (size_t i = 0; i < packet.header.nb_objects; ++i) packet.objects[i] = reader.u32();
    return packet;
}

size_t pd_packet_write(const PdPacket& packet, PdBuffer& buffer) {
    using namespace header;
    const PdHeaderSop0& h = packet.header;
    ByteWriter writer{buffer};
    writer.u16(static_cast<uint16_t>(
        Type.put(h.msg_type) | DataRole.put(h.data_role) | Revision.put(h.revision) |
        PowerRole.put(h.power_role) | Id.put(h.msg_id) | Objects.put(h.nb_objects) |
        Extended.put(h.extended)));
    for (size_t i = 0; i < h.nb_objects; ++i) writer.u32(packet.objects[i]);
    return writer.size();
}

bool pd_is_ack_required(const PdHeaderSop0& header) {
    if (!header.is_from_source()) return false;
    // Every type that the standard defines, except GoodCRC itself.
    const uint8_t type = header.msg_type;
    return header.nb_objects == 0 ? type >= 2 && type <= 24 : (type >= 1 && type <= 12) || type == 15;
}

uint8_t pd_msg_parse_capabilities(const PdPacket& packet, std::array<PowerPdSupply, 7>& supplies) {
    uint8_t count = 0;
    for (uint8_t i = 0; i < packet.header.nb_objects; ++i) {
        if (const auto supply = parse_supply(packet.objects[i], i + 1)) supplies[count++] = *supply;
    }
    return count;
}

const PowerPdSupply*
pd_choose_supply(std::span<const PowerPdSupply> supplies, uint32_t voltage_mv, uint32_t current_ma) {
    const PowerPdSupply* chosen = nullptr;
    for (const PowerPdSupply& supply : supplies) {
        const bool fits = supply.voltage_min <= voltage_mv && voltage_mv <= supply.voltage_max &&
                          supply.current_max >= current_ma;
        if (fits && (supply.is_fixed || !chosen || !chosen->is_fixed)) chosen = &supply;
    }
    return chosen;
}

uint32_t pd_request_object(const PowerPdSupply& supply, uint32_t voltage_mv, uint32_t current_ma) {
    using namespace request;
    const uint32_t amount = supply.is_fixed
                                ? FixedCurrentMax.put(current_ma) | FixedCurrentTarget.put(current_ma)
                                : PpsCurrent.put(current_ma) | PpsVoltage.put(voltage_mv);
    return amount | NoUsbSuspend.put(1) | UsbDataSupport.put(1) | Position.put(supply.pdo_id);
}

uint32_t pd_sink_power_data_object(uint32_t voltage_mv, uint32_t current_ma) {
    using namespace PdPowerDataObject;
    return FixedCurrent.put(current_ma) | FixedVoltage.put(voltage_mv) | UsbDataSupport.put(1);
}
