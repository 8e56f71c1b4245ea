/// Header fields in their order, duplicates included. Keys compare without regard to case. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct HttpHeader {
    std::string key;
    std::string value;
};

using HttpHeaders = std::vector<HttpHeader>;

/// Replaces `headers` with the complete lines up to the empty one or the end of `data`. Values lose
/// the blanks around them. False at a malformed line.
bool http_headers_parse(HttpHeaders* headers, std::string_view data);

/// The last field of that name, or null.
const HttpHeader* http_headers_get(const HttpHeaders* headers, std::string_view key);

/// Replaces the field that `http_headers_get` finds, or appends one.
void http_headers_set(HttpHeaders* headers, std::string_view key, std::string_view value);
