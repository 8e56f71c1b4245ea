/// The USB Power Delivery messages that a sink needs. No thread, no hardware.
#pragma once

#include "applications/services/power/power.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

enum PdRevision : uint8_t { PdRevision10, PdRevision20, PdRevision30 };

enum PdControlType : uint8_t {
    PdControlGoodCrc = 1,
    PdControlAccept = 3,
    PdControlReject = 4,
    PdControlPsReady = 6,
    PdControlGetSinkCap = 8,
    PdControlNotSupported = 16,
};

enum PdDataType : uint8_t {
    PdDataSourceCapabilities = 1,
    PdDataRequest = 2,
    PdDataSinkCapabilities = 4,
};

struct PdHeaderSop0 {
    uint8_t msg_type = 0;   ///< A `PdControlType` without objects, else a `PdDataType`.
    bool data_role = false; ///< True: downstream-facing port.
    PdRevision revision = PdRevision30;
    bool power_role = false; ///< True: source.
    uint8_t msg_id = 0;
    uint8_t nb_objects = 0;
    bool extended = false;

    bool is_from_source() const { return power_role && data_role; }
};

struct PdPacket {
    PdHeaderSop0 header;
    std::array<uint32_t, 7> objects{};
};

using PdBuffer = std::array<uint8_t, 32>;

PdPacket pd_packet_parse(const PdBuffer& buffer);
/// Returns the length in bytes.
size_t pd_packet_write(const PdPacket& packet, PdBuffer& buffer);

/// Whether a message on SOP is to be answered with GoodCRC.
bool pd_is_ack_required(const PdHeaderSop0& header);

/// Keeps the fixed and programmable supplies of a Source_Capabilities message; returns how many.
uint8_t pd_msg_parse_capabilities(const PdPacket& packet, std::array<PowerPdSupply, 7>& supplies);

/// The last fixed supply that can deliver this, else the last programmable one, else null.
const PowerPdSupply* pd_choose_supply(std::span<const PowerPdSupply> supplies, uint32_t voltage_mv,
                                      uint32_t current_ma);

uint32_t pd_request_object(const PowerPdSupply& supply, uint32_t voltage_mv, uint32_t current_ma);
uint32_t pd_sink_power_data_object(uint32_t voltage_mv, uint32_t current_ma);
