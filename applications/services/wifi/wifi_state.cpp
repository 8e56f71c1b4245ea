/*
 * Decides what the Wi-Fi state machine permits. One function tells whether a request type may run
 * in the present state, the other moves a `WifiInfo` along and crashes on a move that the table
 * does not list. Both turn states into bit masks, so a permission is one AND. Nothing is kept here
 * between calls: the caller owns the `WifiInfo` and gets its changes in place.
 */
#include "applications/services/wifi/wifi_state.h"

namespace {

constexpr int32_t kNoSignal = -99;

template <class... States>
constexpr uint8_t any_of(States... states) {
    // One bit per state: values 0 and 3 give 0b1001, or 9. The cast to eight bits holds for states
    // numbered up to 7.
    return static_cast<uint8_t>(((1U << states) | ...));
}

struct Moves {
    uint8_t allowed;
    const char* complaint;
};

/// By the current state.
constexpr Moves kMoves[WifiStateMax] = {
    {any_of(WifiStateDisconnected), "Invalid transition from WifiStateUnknown"},
    {any_of(WifiStateUnknown, WifiStateConnecting),
     "Invalid transition from WifiStateDisconnected"},
    {any_of(WifiStateUnknown, WifiStateDisconnecting, WifiStateReconnecting),
     "Invalid transition from WifiStateConnected"},
    {any_of(WifiStateUnknown, WifiStateConnected, WifiStateDisconnected, WifiStateDisconnecting),
     "Invalid transition from WifiStateConnecting"},
    {any_of(WifiStateUnknown, WifiStateDisconnected),
     "Invalid transition from WifiStateDisconnecting"},
    {any_of(WifiStateUnknown, WifiStateConnected, WifiStateDisconnected, WifiStateDisconnecting),
     "Invalid transition from WifiStateReconnecting"},
};

} // namespace

WifiStatus wifi_state_check_request_type(WifiState state, WifiRequestType type) {
    const auto only_in = [state](uint8_t states, WifiStatus refusal) {
        // Each request names the states that it may start from and the status that tells the
        // caller why it was refused.
        return states & any_of(state) ? WifiStatusOk : refusal;
    };
    switch (type) {
    case WifiRequestTypeInit: return only_in(any_of(WifiStateUnknown), WifiStatusError);
    case WifiRequestTypeScan:
        return only_in(any_of(WifiStateDisconnected), WifiStatusScanNotPossible);
    case WifiRequestTypeConnect:
        return only_in(any_of(WifiStateDisconnected), WifiStatusAlreadyConnected);
    case WifiRequestTypeDisconnect:
        return only_in(any_of(WifiStateConnected, WifiStateConnecting, WifiStateReconnecting),
                       WifiStatusAlreadyDisconnected);
    case WifiRequestTypeForget: return only_in(any_of(WifiStateDisconnected), WifiStatusError);
    case WifiRequestTypeDeinit: return state != WifiStateUnknown ? WifiStatusOk : WifiStatusError;
    default: vesk_crash("Invalid WifiRequestType");
    }
}

void wifi_state_transition(WifiInfo* info, WifiState new_state) {
    const WifiState old_state = info->state;
    if (old_state >= WifiStateMax) vesk_crash("Invalid WifiState value");
    // The table refuses this move too; the check comes first so that it gets a message of its own.
    if (old_state == WifiStateUnknown && new_state == WifiStateUnknown) {
        vesk_crash("Invalid transition to WifiStateUnknown");
    }
    if (!(kMoves[old_state].allowed & any_of(new_state))) vesk_crash(kMoves[old_state].complaint);

    // After a failed attempt the network's name stays, for whoever reports the failure.
    if (new_state == WifiStateUnknown ||
        (new_state == WifiStateDisconnected && old_state != WifiStateConnecting)) {
        *info = {.rssi = kNoSignal};
    }
    // Written last, because the reset above replaces the whole struct, the state included.
    info->state = new_state;
}

// Copies the three radio figures together and leaves the state, the name and the IP configuration
// alone.
void wifi_state_update_backend_info(WifiInfo* info, const WifiBackendInfo& report) {
    info->bssid = report.bssid;
    info->channel = report.channel;
    info->rssi = report.rssi;
}
