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
constexpr Field kType{0, 4}, kDataRole{5, 5}, kRevision{6, 7}, kPowerRole{8, 8}, kId{9, 11};
constexpr Field kObjects{12, 14}, kExtended{15, 15};
} // namespace header

/// What a source offers, and in the fixed form also what a sink can take.
namespace pdo {
constexpr Field kType{30, 31}, kAugmentedType{28, 29};
constexpr uint32_t kTypeFixed = 0, kTypeAugmented = 3, kAugmentedProgrammable = 0;
constexpr Field kFixedCurrent{0, 9, 10}, kFixedVoltage{10, 19, 50}, kUsbDataSupport{26, 26};
constexpr Field kPpsCurrent{0, 6, 50}, kPpsVoltageMin{8, 15, 100}, kPpsVoltageMax{17, 24, 100};
} // namespace pdo

namespace request {
constexpr Field kNoUsbSuspend{24, 24}, kUsbDataSupport{25, 25}, kPosition{28, 31};
constexpr Field kFixedCurrentMax{0, 9, 10}, kFixedCurrentTarget{10, 19, 10};
constexpr Field kPpsCurrent{0, 6, 50}, kPpsVoltage{9, 20, 20};
} // namespace request

/// What connector and charger are built for, mA.
constexpr uint32_t kCurrentLimit = 3000;

std::optional<PowerPdSupply> parse_supply(uint32_t object, uint8_t position) {
    using namespace pdo;
    if (kType.get(object) == kTypeFixed) {
        const uint32_t voltage = kFixedVoltage.get(object);
        return {
            {voltage, voltage, std::min(kFixedCurrent.get(object), kCurrentLimit), position, true}};
    }
    if (kType.get(object) == kTypeAugmented &&
        kAugmentedType.get(object) == kAugmentedProgrammable) {
        return {{kPpsVoltageMin.get(object), kPpsVoltageMax.get(object),
                 std::min(kPpsCurrent.get(object), kCurrentLimit), position, false}};
    }
    return std::nullopt;
}

} // namespace

PdPacket pd_packet_parse(const PdBuffer& buffer) {
    ByteReader reader{buffer};
    const uint16_t word = reader.u16();
    PdPacket packet{.header = {
                        .msg_type = static_cast<uint8_t>(header::kType.get(word)),
                        .data_role = header::kDataRole.get(word) != 0,
                        .revision = static_cast<PdRevision>(header::kRevision.get(word)),
                        .power_role = header::kPowerRole.get(word) != 0,
                        .msg_id = static_cast<uint8_t>(header::kId.get(word)),
                        .nb_objects = static_cast<uint8_t>(header::kObjects.get(word)),
                        .extended = header::kExtended.get(word) != 0,
                    }};
    for (size_t i = 0; i < packet.header.nb_objects; ++i) packet.objects[i] = reader.u32();
    return packet;
}

size_t pd_packet_write(const PdPacket& packet, PdBuffer& buffer) {
    using namespace header;
    const PdHeaderSop0& h = packet.header;
    ByteWriter writer{buffer};
    writer.u16(static_cast<uint16_t>(kType.put(h.msg_type) | kDataRole.put(h.data_role) |
                                     kRevision.put(h.revision) | kPowerRole.put(h.power_role) |
                                     kId.put(h.msg_id) | kObjects.put(h.nb_objects) |
                                     kExtended.put(h.extended)));
    for (size_t i = 0; i < h.nb_objects; ++i) writer.u32(packet.objects[i]);
    return writer.position();
}

bool pd_is_ack_required(const PdHeaderSop0& header) {
    if (!header.is_from_source()) return false;
    // Every type that the standard defines, except GoodCRC itself.
    const uint8_t type = header.msg_type;
    return header.nb_objects == 0 ? type >= 2 && type <= 24
                                  : (type >= 1 && type <= 12) || type == 15;
}

uint8_t pd_msg_parse_capabilities(const PdPacket& packet, std::array<PowerPdSupply, 7>& supplies) {
    uint8_t count = 0;
    for (uint8_t i = 0; i < packet.header.nb_objects; ++i) {
        if (const auto supply = parse_supply(packet.objects[i], i + 1)) supplies[count++] = *supply;
    }
    return count;
}

const PowerPdSupply* pd_choose_supply(std::span<const PowerPdSupply> supplies, uint32_t voltage_mv,
                                      uint32_t current_ma) {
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
    const uint32_t amount =
        supply.is_fixed ? kFixedCurrentMax.put(current_ma) | kFixedCurrentTarget.put(current_ma)
                        : kPpsCurrent.put(current_ma) | kPpsVoltage.put(voltage_mv);
    return amount | kNoUsbSuspend.put(1) | kUsbDataSupport.put(1) | kPosition.put(supply.pdo_id);
}

uint32_t pd_sink_power_data_object(uint32_t voltage_mv, uint32_t current_ma) {
    using namespace pdo;
    return kFixedCurrent.put(current_ma) | kFixedVoltage.put(voltage_mv) | kUsbDataSupport.put(1);
}
