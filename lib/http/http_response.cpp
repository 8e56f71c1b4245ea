#include "lib/http/http_response.h"

#include <algorithm>

std::optional<HttpResponse> http_response_parse(std::string_view head) {
    constexpr std::string_view kPattern = "HTTP/0.0 000 "; // A zero stands for any digit.
    constexpr size_t kStatusOffset = 9;
    const auto fits = [](char expected, char c) {
        return expected == '0' ? c >= '0' && c <= '9' : c == expected;
    };
    if (!std::ranges::equal(kPattern, head.substr(0, kPattern.size()), fits)) return {};

    const size_t line_end = head.find('\r');
    if (line_end == head.npos || !head.substr(line_end).starts_with("\r\n")) return {};

    HttpResponse response{.status_text = head.substr(kPattern.size(), line_end - kPattern.size()),
                          .headers = head.substr(line_end + 2)};
    for (const char digit : head.substr(kStatusOffset, 3)) {
        response.status = response.status * 10 + static_cast<uint32_t>(digit - '0');
    }
    return response;
}
