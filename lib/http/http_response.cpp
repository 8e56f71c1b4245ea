#include "lib/http/http_response.h"

#include <algorithm>

namespace {

constexpr std::string_view kPattern = "HTTP/0.0 000"; // A zero stands for any digit.

} // namespace

std::optional<uint32_t> http_response_parse_status(std::string_view head) {
    const auto fits = [](char expected, char c) {
        return expected == '0' ? c >= '0' && c <= '9' : c == expected;
    };
    if (!std::ranges::equal(kPattern, head.substr(0, kPattern.size()), fits)) return {};

    uint32_t status = 0;
    for (const char digit : head.substr(kPattern.size() - 3, 3)) {
        status = status * 10 + static_cast<uint32_t>(digit - '0');
    }
    return status;
}

std::optional<HttpResponse> http_response_parse(std::string_view head) {
    const std::optional<uint32_t> status = http_response_parse_status(head);
    if (!status || !head.substr(kPattern.size()).starts_with(' ')) return {};
    head.remove_prefix(kPattern.size() + 1);

    const size_t line_end = head.find('\r');
    if (line_end == head.npos || !head.substr(line_end).starts_with("\r\n")) return {};
    return HttpResponse{*status, head.substr(0, line_end), head.substr(line_end + 2)};
}
