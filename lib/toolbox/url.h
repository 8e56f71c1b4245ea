#pragma once
/// Splits "protocol://hostname[:port][/pathname][?search]". There is no user information, IPv6
/// address or fragment.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

using StringSlice = std::string_view;

/// The examples are the parts of "udp://host:123/a/b?x=1".
enum UrlPartId {
    UrlPartIdHref,     ///< udp://host:123/a/b?x=1
    UrlPartIdOrigin,   ///< udp://host:123
    UrlPartIdProtocol, ///< udp:
    UrlPartIdHost,     ///< host:123
    UrlPartIdHostname, ///< host
    UrlPartIdPort,     ///< 123
    UrlPartIdPathname, ///< /a/b
    UrlPartIdSearch,   ///< ?x=1
    UrlPartIdMax,
};

/// A plain value: it holds its own copy of the text and may be copied.
struct Url {
    struct Range {
        size_t begin = 0;
        size_t end = 0;
    };

    std::string source;
    std::array<Range, UrlPartIdMax> parts{};
};

/// False, with all parts empty, when `text` lacks a protocol or a host name.
bool url_parse(Url* url, std::string_view text);

/// A view into `url`; empty when the part is absent.
StringSlice url_get_part(const Url* url, UrlPartId part_id);
