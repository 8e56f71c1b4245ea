/// The rules of the Wi-Fi state machine. Pure.
#pragma once

#include "applications/services/wifi/wifi_protocol.h"

/// `WifiStatusOk` if a request of this type may run in `state`, or else why not.
WifiStatus wifi_state_check_request_type(WifiState state, WifiRequestType type);

/// Moves `info` to `new_state` and resets what no longer holds. A move that the machine does not
/// have is a fatal check.
void wifi_state_transition(WifiInfo* info, WifiState new_state);

void wifi_state_update_backend_info(WifiInfo* info, const WifiBackendInfo& report);
