#include "applications/services/web_server/http_api/http_api.h"
#include "lib/ble/ble.h"

namespace {

constexpr const char* ble_status_names[BleServiceStatusCount] = {
    "reset", "initialization", "disabled", "enabled", "connectable", "connected", "internal error"};

void run(HttpConnection& http, bool (*operation)(Ble*), const char* failure) {
    const vesk::Record<Ble> ble{"ble"};
    return operation(ble.get()) ? http.reply_ok() : http.reply_error(503, failure);
}

void api_ble_enable_callback(HttpConnection& http, const HttpRequest&) {
    run(http, ble_start, "Unable to start BLE");
}

void api_ble_disable_callback(HttpConnection& http, const HttpRequest&) {
    run(http, ble_stop, "Unable to stop BLE");
}

void api_ble_delete_pairing_callback(HttpConnection& http, const HttpRequest&) {
    run(http, ble_forget, "Unable to remove pairing");
}

void api_ble_get_state_callback(HttpConnection& http, const HttpRequest&) {
    BleState state;
    if (!ble_get_state(vesk::Record<Ble>{"ble"}.get(), &state)) {
        return http.reply_error(503, "Unable to get BLE status");
    }
    if (state.status >= BleServiceStatusError) {
        return http.reply_error(503, ble_status_names[BleServiceStatusError]);
    }
    Json body = Json::object().set("status", ble_status_names[state.status]);
    if (state.status == BleServiceStatusConnected) body.set("address", state.remote_device_address);
    http.reply_json(body.print_formatted());
}

constexpr HttpHandler kRoutes[] = {
    {"enable", HttpMethodPost, api_ble_enable_callback},
    {"disable", HttpMethodPost, api_ble_disable_callback},
    {"status", HttpMethodGet, api_ble_get_state_callback},
    {"pairing", HttpMethodDelete, api_ble_delete_pairing_callback},
};

} // namespace

constinit const HttpRoutes handlers_ble{kRoutes};
