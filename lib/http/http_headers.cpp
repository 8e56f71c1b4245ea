#include "lib/http/http_headers.h"

#include "lib/toolbox/text.h"

#include <algorithm>

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

template <class Headers>
auto* find_last(Headers& headers, std::string_view key) {
    const auto found =
        std::find_if(headers.rbegin(), headers.rend(), [&](const HttpHeader& header) {
            return text_equal_ignoring_case(header.key, key);
        });
    return found == headers.rend() ? nullptr : &*found;
}

} // namespace

bool http_headers_parse(HttpHeaders* headers, std::string_view data) {
    headers->clear();
    while (!data.empty() && data.front() != '\r') {
        std::string_view line = text_take_until(data, '\r');
        const bool has_colon = line.find(':') != line.npos;
        const std::string_view key = text_take_until(line, ':');
        const std::string_view value = text_trim(line, " \t");
        if (key.empty() || key.find_first_of(kWhiteSpace) != key.npos) return false;
        if (value.find_first_of(kWhiteSpace) == 0) return false;

        if (data.empty()) break; // The line is not complete.
        if (!has_colon || data.front() != '\n') return false;
        data.remove_prefix(1);
        headers->push_back({std::string{key}, std::string{value}});
    }
    return true;
}

const HttpHeader* http_headers_get(const HttpHeaders* headers, std::string_view key) {
    return find_last(*headers, key);
}

void http_headers_set(HttpHeaders* headers, std::string_view key, std::string_view value) {
    HttpHeader header{std::string{key}, std::string{value}};
    if (HttpHeader* const existing = find_last(*headers, key)) {
        *existing = std::move(header);
    } else {
        headers->push_back(std::move(header));
    }
}
