#include "lib/toolbox/url.h"

#include "lib/vesk/check.h"

#include <algorithm>

bool url_parse(Url* url, std::string_view text) {
    vesk_check(url);
    *url = Url{std::string{text}};
    const std::string& source = url->source;
    const auto until = [&](size_t begin, const char* delimiters) {
        return Url::Range{begin, std::min(source.find_first_of(delimiters, begin), source.size())};
    };

    const size_t slashes = source.find("//");
    if (slashes == 0 || slashes == std::string::npos) return false;
    const Url::Range hostname = until(slashes + 2, ":/?");
    if (hostname.begin == hostname.end) return false;
    const Url::Range port = until(hostname.end + (source[hostname.end] == ':'), "/?");
    const Url::Range pathname = until(port.end, "?");

    // A colon with no port after it ends up inside a compound part, never at its end.
    const size_t host_end = port.begin == port.end ? hostname.end : port.end;
    const size_t href_end = port.end == source.size() ? host_end : source.size();

    url->parts[UrlPartIdHref] = {0, href_end};
    url->parts[UrlPartIdOrigin] = {0, host_end};
    url->parts[UrlPartIdProtocol] = {0, slashes};
    url->parts[UrlPartIdHost] = {hostname.begin, host_end};
    url->parts[UrlPartIdHostname] = hostname;
    url->parts[UrlPartIdPort] = port;
    url->parts[UrlPartIdPathname] = pathname;
    url->parts[UrlPartIdSearch] = {pathname.end, source.size()};
    return true;
}

StringSlice url_get_part(const Url* url, UrlPartId part_id) {
    vesk_check(url && part_id < UrlPartIdMax);
    const auto [begin, end] = url->parts[part_id];
    return StringSlice{url->source}.substr(begin, end - begin);
}
