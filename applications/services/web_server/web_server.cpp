#include "applications/services/discovery/discovery.h"
#include "applications/services/web_server/http_api/http_api.h"
#include "applications/services/web_server/web_server_i.h"
#include "lib/device_name/device_name.h"
#include "lib/toolbox/hex.h"
#include "vesk_hal/version.h"

namespace {

constexpr char TAG[] = "HttpSrv";

/// One call for each connection that lwIP can hold: a service that completes a reply then never
/// waits for the server, which may itself be waiting for that service.
constexpr uint32_t kCallQueueDepth = 128;

constexpr HttpHandler handlers_root[] = {
    {.uri = "/api",
     .method = HttpMethodAny,
     .on_request = http_api_root_callback,
     .on_headers = http_api_root_hdr_callback,
     .takes_remainder = true},
    {.uri = "", .method = HttpMethodGet, .on_request = http_handle_dir, .takes_remainder = true},
};

MongooseLoop* server_loop = nullptr;

void http_event_handler(mg_connection* connection, int event, void* data) {
    if (event == MG_EV_ACCEPT) connection->fn_data = new HttpConnection{*connection, handlers_root};
    auto* http = static_cast<HttpConnection*>(connection->fn_data);
    if (event == MG_EV_CLOSE) {
        delete http;
    } else if (http) {
        http->handle_event(event, data);
    }
}

bool web_srv_discovery_txt(DeviceName* device_name, size_t index, std::string* text) {
    if (index == 0) *text = "path=/";
    if (index == 1) {
        device_name_get(device_name, text);
        text->insert(0, "name=");
    }
    return index <= 1;
}

void web_srv_discovery_init(DeviceName* device_name) {
    const std::string mac =
        hex_bytes_to_string({vesk_hal_version_get_usb_mac(), kVeskHalUsbMacSize});
    DiscoveryServiceInfo declaration{
        .name = "kelmostrip-" + mac,
        .service = "_http",
        .txt_callback = std::bind_front(web_srv_discovery_txt, device_name),
        .port = 80,
    };
    if (!discovery_add_service(vesk::Record<Discovery>{"discovery"}.get(),
                               std::move(declaration))) {
        VESK_LOG_E(TAG, "Failed to register network discovery service");
    }
}

} // namespace

MongooseLoop& web_srv_get_loop() {
    vesk_check(server_loop);
    return *server_loop;
}

std::string web_server_resolve_api_route(std::string_view uri) {
    const auto path = http_match_route(handlers_root[0], uri);
    return path ? http_api_resolve_route(*path) : "";
}

int32_t web_srv_start(void*) {
    MongooseLoop loop{kCallQueueDepth};
    server_loop = &loop;
    http_api_init();
    const mg_connection* listener =
        mg_http_listen(loop.manager.get(), "http://0.0.0.0", http_event_handler, nullptr);
    vesk_check(listener);
    // Until a client has sent its request, it waits as an idle one does, and may give way as one.
    network_tcp_offer_arrivals(static_cast<int>(reinterpret_cast<size_t>(listener->fd)));
    const vesk::Record<DeviceName> device_name{"device_name"};
    web_srv_discovery_init(device_name.get());
    loop.run();
    return 0;
}
