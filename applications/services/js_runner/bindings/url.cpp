/// `URL`, and the classes that are only names.
#include "applications/services/js_runner/bindings/bindings.h"

#include "lib/toolbox/url.h"

namespace {

/// The parser works on the system's heap.
constexpr size_t kMaxUrlLength = 64 * 1024;

struct JsUrl {
    std::array<js::Value, UrlPartIdMax> parts;

    template <UrlPartId Part>
    js::Value get(const js::Call&) {
        return parts[Part];
    }
};

js::Value construct_url(const js::Call& call) {
    const js::Text text{call[0]};
    if (!text) return js::exception();
    Url url;
    if ((*text).size() > kMaxUrlLength || !url_parse(&url, *text)) {
        return js::throw_type_error("Invalid URL");
    }
    JsUrl native;
    for (int part = 0; part < UrlPartIdMax; ++part) {
        native.parts[part] = url_get_part(&url, static_cast<UrlPartId>(part));
    }
    return js::wrap(native, call.self);
}

template <UrlPartId Part>
js::Value getter() {
    return js::method<&JsUrl::get<Part>>();
}

} // namespace

void js_setup_url() {
    js::define_class("URL", construct_url, 1)
        .define_getter("href", getter<UrlPartIdHref>())
        .define_getter("origin", getter<UrlPartIdOrigin>())
        .define_getter("protocol", getter<UrlPartIdProtocol>())
        .define_getter("host", getter<UrlPartIdHost>())
        .define_getter("hostname", getter<UrlPartIdHostname>())
        .define_getter("port", getter<UrlPartIdPort>())
        .define_getter("pathname", getter<UrlPartIdPathname>())
        .define_getter("search", getter<UrlPartIdSearch>())
        .define("toString", getter<UrlPartIdHref>());
}

void js_setup_stubs() {
    for (const char* name : {"AbortController", "DOMException", "FormData"}) {
        js::define_class(name, js::construct_empty);
    }
}
