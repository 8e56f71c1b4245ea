/// The frames of the link's Matter channel. Pure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum MatterIntercomFrameType : uint8_t {
    MatterIntercomFrameTypeInitialization,
    MatterIntercomFrameTypeBackendReady,
    MatterIntercomFrameTypeSwitchState,
    MatterIntercomFrameTypeSwitchStartupMode,
    MatterIntercomFrameTypeReset,
    MatterIntercomFrameTypeCommission,
    MatterIntercomFrameTypePairingCodes,
    MatterIntercomFrameTypeCommissionStatus,
    MatterIntercomFrameTypeFabricCountUpdate,
    MatterIntercomFrameTypeMax,
};

/// The same size for every type and in both directions; what a type does not use is zero.
struct MatterIntercomFrame {
    MatterIntercomFrameType type = MatterIntercomFrameTypeInitialization;
    uint8_t padding = 0;
    std::array<uint8_t, 536> payload{};
};
static_assert(sizeof(MatterIntercomFrame) == 538);

inline constexpr size_t kMatterHardwareVersionFieldSize = 20;
inline constexpr size_t kMatterDeclarationFieldSize = 512;
