/// The web server: static pages and the JSON API of docs/openapi.yaml, on port 80 of every
/// interface. Any thread may call these functions, and none blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The cloud's proxy names itself in this header of every request that it passes on. Such requests
/// come from the device's own address, but keep as far from the secrets as those over Wi-Fi.
inline constexpr char kWebServerProxyMarker[] = "X-kelmostrip-proxy";

int32_t web_srv_start(void* context);

/// The API route that a request for `uri` (without its query) would reach, or "" for none. Routes
/// match by plain prefix, so whoever filters requests must compare this and not the URI:
/// "/api/wifi/disconnect/" and "/apiwifidisconnect" both give "wifi/disconnect".
std::string web_server_resolve_api_route(std::string_view uri);
