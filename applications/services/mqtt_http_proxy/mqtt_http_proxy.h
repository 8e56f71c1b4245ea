/// The HTTP API from the cloud. A message on "http-request" is one raw request for the device's own
/// web server; the raw response goes to its response topic, with its correlation data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

int32_t mqtt_http_proxy_srv(void* context);

/// Whether `payload` is exactly one request, and for a part of the API that the cloud may use.
/// Whatever passes is admitted without credentials. Pure.
bool mqtt_http_proxy_is_request_allowed(std::string_view payload);

/// Adds to an allowed request the header that tells the server where it came from.
void mqtt_http_proxy_mark_request(std::string& request);
