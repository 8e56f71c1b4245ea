/// The start-up exchange, before there are frames.
#include <algorithm>
#include <string_view>

#include "applications/services/intercom/intercom_i.h"
#include "lib/version/version.h"

namespace {

constexpr char TAG[] = "IntercomSync";

constexpr uint32_t kSyncBudgetMs = 2000;
/// By how many the low samples of CTS must outnumber the high ones: the pin floats during boot.
constexpr int kPresenceSamples = 10;

bool intercom_sync_wait_for_other_side(VeskHalSerialHandle* serial,
                                       const vesk::Deadline& deadline) {
    for (int surplus = 0; !deadline.expired(); vesk_delay_ms(1)) {
        const bool is_high = vesk_hal_serial_get_pin_state(serial, VeskHalSerialPinCts);
        surplus = std::max(surplus + (is_high ? -1 : 1), 0);
        if (surplus >= kPresenceSamples) return true;
    }
    return false;
}

bool intercom_sync_send_char(VeskHalSerialHandle* serial, uint8_t c,
                             const vesk::Deadline& deadline) {
    return vesk_hal_serial_tx(serial, &c, 1, deadline.remaining()) == 1 &&
           vesk_hal_serial_tx_wait_complete(serial, deadline.remaining());
}

bool intercom_sync_wait_for_char(VeskHalSerialHandle* serial, uint8_t c,
                                 const vesk::Deadline& deadline) {
    while (!deadline.expired()) {
        if (!vesk_hal_serial_rx_available(serial)) {
            // Flow control keeps the echo for us, so the other services may start meanwhile.
            vesk_delay_tick(1);
        } else if (vesk_hal_serial_rx(serial) == c) {
            return true;
        }
    }
    return false;
}

bool intercom_sync_do_handshake(VeskHalSerialHandle* serial, const vesk::Deadline& deadline) {
    const std::string_view version = intercom_get_version_string();
    return std::all_of(version.begin(), version.end(), [&](uint8_t c) {
        return intercom_sync_send_char(serial, c, deadline) &&
               intercom_sync_wait_for_char(serial, c, deadline);
    });
}

} // namespace

const char* intercom_get_version_string() {
    return version_get_githash(version_get());
}

bool intercom_sync_serial(VeskHalSerialHandle* serial) {
    const vesk::Deadline deadline{kSyncBudgetMs};
    if (!intercom_sync_wait_for_other_side(serial, deadline)) {
        VESK_LOG_E(TAG, "No presence signal from the other side");
        return false;
    }
    if (!intercom_sync_do_handshake(serial, deadline)) {
        VESK_LOG_E(TAG, "Handshake failure, possible version mismatch");
        return false;
    }
    return true;
}
