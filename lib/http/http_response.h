/// The status line of a raw response head. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

/// The texts point into the parsed data.
struct HttpResponse {
    uint32_t status = 0;
    std::string_view status_text;
    std::string_view headers; ///< All that follows the status line.
};

/// Takes "HTTP/d.d ddd reason\r\n", where the reason may be empty.
std::optional<HttpResponse> http_response_parse(std::string_view head);

/// The code alone, of a line that may be malformed behind it.
std::optional<uint32_t> http_response_parse_status(std::string_view head);
