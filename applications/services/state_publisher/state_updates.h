/// Turns what the services report into state updates. Pure, but for the clock of the time zone.
#pragma once

#include "applications/services/brightness_control/brightness_control.h"
#include "applications/services/input/input.h"
#include "applications/services/kelmo_timer/kelmo_timer.h"
#include "applications/services/matter/matter.h"
#include "applications/services/power/power.h"
#include "applications/services/state_publisher/screen_streamer.h"
#include "applications/services/time/time_service.h"
#include "applications/services/updater/updater.h"
#include "applications/services/wifi/wifi.h"
#include "lib/ble/ble.h"
#include "lib/device_name/device_name.h"

using KelmoTimerProfiles = std::array<KelmoTimerProfile, KelmoTimerProfileIdMax>;

StateUpdatePtr state_update_of(const DeviceNameInfo& info);
StateUpdatePtr state_update_of(const PowerInfo& info);
StateUpdatePtr state_update_of(const BrightnessControlState& state);
StateUpdatePtr state_update_of_volume(float volume);
StateUpdatePtr state_update_of(const WifiInfo& info);
StateUpdatePtr state_update_of(const UpdaterUpdateState& state);
StateUpdatePtr state_update_of(const UpdaterCheckState& state, std::string_view version);
StateUpdatePtr state_update_of(const TimeSettings& settings);
StateUpdatePtr state_update_of(const MatterCommissionedFabrics& fabrics);
StateUpdatePtr state_update_of(GuiDisplayId display, const ScreenStreamerFrame& frame);
/// Null for the events that are not streamed.
StateUpdatePtr state_update_of(const InputEvent& event);
StateUpdatePtr state_update_of(const KelmoTimerSnapshot& snapshot);
StateUpdatePtr state_update_of(const BleState& state);
StateUpdatePtr state_update_of(const UpdaterSettings& settings);
StateUpdatePtr state_update_of(const KelmoTimerProfiles& profiles);
