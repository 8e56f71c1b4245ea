/// The device as a Matter on/off switch (record "matter"). The stack runs on the co-processor.
///
/// Any thread may call, except from a subscriber: those run on the Matter thread. Every call
/// answers `MatterStatusTimeout` when the service's queue has had no room for 5 s.
#pragma once

#include "lib/vesk/vesk.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

enum MatterSwitchState : uint8_t {
    MatterSwitchStateUnknown,
    MatterSwitchStateOff,
    MatterSwitchStateOn,
    MatterSwitchStateMax,
};

/// What the switch does when the co-processor starts.
enum MatterSwitchStartupMode : uint8_t {
    MatterSwitchStartupModeOff,
    MatterSwitchStartupModeOn,
    MatterSwitchStartupModeToggle,
    MatterSwitchStartupModeLast,
    MatterSwitchStartupModeMax,
};

enum MatterCommissioningStatus : uint8_t {
    MatterCommissioningStatusNeverStarted,
    MatterCommissioningStatusStarted,
    MatterCommissioningStatusComplete,
    MatterCommissioningStatusFailed,
    MatterCommissioningStatusMax,
};

enum MatterStatus : uint8_t {
    MatterStatusOk,
    MatterStatusError,
    MatterStatusTimeout,
    MatterStatusFsError,
    MatterStatusBadConfig,
    MatterStatusUnprovisioned, ///< The co-processor has no pairing codes.
    MatterStatusMax,           ///< Never returned.
};

enum MatterReboot : uint8_t {
    MatterRebootAutomatically, ///< The device restarts 2.5 s later.
    MatterRebootManually,      ///< The caller restarts it.
};

enum MatterCertificationType : uint8_t {
    MatterCertificationTypeProduction,
    MatterCertificationTypeDevelopment,
    MatterCertificationTypeProvisional,
    MatterCertificationTypeMax, ///< None.
};

struct MatterCertificationConfig {
    MatterCertificationType wanted = MatterCertificationTypeMax;
    /// The first type from `wanted` on whose declaration is on the card.
    MatterCertificationType actual = MatterCertificationTypeMax;
};

struct MatterCommissionedFabrics {
    uint32_t count = 0;
    MatterCommissioningStatus last_status = MatterCommissioningStatusNeverStarted;
    time_t last_status_at = 0; ///< Milliseconds of the RTC; 0 for never.
};

struct MatterCommissioningInfo {
    char qr_code[256] = {};
    char manual_code[27] = {};
    uint32_t window_duration_s = 0;
};

enum MatterEventType : uint8_t {
    MatterEventTypeCommissioning,
    MatterEventTypeFabricCountChanged,
    MatterEventTypeWillReboot,
};

struct MatterCommissioningEvent {
    MatterCommissioningStatus status = MatterCommissioningStatusNeverStarted;
};

struct MatterEvent {
    MatterEventType type;
    MatterCommissioningEvent commissioning = {}; ///< For Commissioning.
    size_t fabric_count = 0;                     ///< For FabricCountChanged.
};

struct Matter;

int32_t matter_srv(void* context);

/// Pub/sub of `MatterEvent`.
VeskPubSub* matter_get_pubsub(Matter* matter);
/// State of one `MatterSwitchState`. It changes only when the co-processor reports a change.
VeskState* matter_get_switch_state(Matter* matter);

/// These two only queue the request: Ok does not say that the co-processor has had it.
MatterStatus matter_set_switch_state(Matter* matter, MatterSwitchState state);
MatterStatus matter_set_switch_startup_mode(Matter* matter, MatterSwitchStartupMode mode);

/// Blocks until the link has taken the order, for 5 s at most. No restart follows a failure.
MatterStatus matter_factory_reset(Matter* matter, MatterReboot reboot_mode);

/// Opens the commissioning window, and blocks until the codes have come, for 5 s at most.
MatterStatus matter_enable_commissioning(Matter* matter, MatterCommissioningInfo* info);
/// Blocks until the service has answered.
MatterStatus matter_get_commissioned_fabrics(Matter* matter, MatterCommissionedFabrics* fabrics);

/// Saves the wanted type, on the caller's thread. It takes effect at the next start.
MatterStatus matter_set_certification_config(Matter* matter, MatterCertificationType type);
/// As it was at the start. Does not block.
MatterStatus matter_get_certification_config(Matter* matter, MatterCertificationConfig* config);
