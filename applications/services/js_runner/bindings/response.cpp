/// `Response`, its `body` and the readers of that: the script's handles on a `JsBody`.
#include "applications/services/js_runner/bindings/fetch_i.h"

namespace {

js::Value to_array_buffer(const js::String& bytes) {
    return js::array_buffer(bytes);
}

js::Value to_bytes(const js::String& bytes) {
    return js::uint8_array(bytes);
}

js::Value to_text(const js::String& bytes) {
    return std::string_view{bytes};
}

js::Value to_json(const js::String& bytes) {
    return bytes.empty() ? js::Value{} : js::parse_json(bytes);
}

js::Value to_unsupported_type(const js::String&) {
    return js::throw_value("unimplemented");
}

struct ResponseNative {
    JsBody::Ptr body;

    template <BodyCollectedCallback Convert>
    js::Value collect(const js::Call&) {
        if (body->is_used()) return js::Promise::rejected("Body is already in use");
        return body->collect(Convert);
    }

    js::Value body_used(const js::Call&) { return body->is_used(); }
};

template <BodyCollectedCallback Convert>
js::Value body_method() {
    return js::method<&ResponseNative::collect<Convert>>();
}

/// A reader, or an asynchronous iterator.
struct Reader {
    JsBody::Ptr body;

    js::Value read(const js::Call&) { return body->read(); }

    js::Value cancel(const js::Call& call) {
        body->cancel();
        return js::Promise::resolved(js::iterator_result(call[0], true));
    }
};

struct JsReadableStream {
    JsBody::Ptr body;

    js::Value open() {
        if (body->is_used()) return js::throw_type_error("Data is already in use");
        return body->open_stream();
    }

    js::Value get_reader(const js::Call&) {
        const js::Value closed = open();
        if (closed.is_exception()) return closed;
        return js::wrap(Reader{body})
            .define("read", js::method<&Reader::read>())
            .define("cancel", js::method<&Reader::cancel>())
            .define("closed", closed);
    }

    js::Value iterate(const js::Call&) {
        if (open().is_exception()) return js::exception();
        return js::wrap(Reader{body})
            .define("next", js::method<&Reader::read>())
            .define("return", js::method<&Reader::cancel>())
            .define("throw", js::method<&Reader::cancel>());
    }

    js::Value cancel(const js::Call&) {
        if (body->is_being_read()) return js::throw_type_error("Invalid state: body is locked");
        body->cancel();
        return js::Promise::resolved({});
    }
};

js::Value js_readable_stream_alloc(const JsBody::Ptr& body) {
    return js::wrap(JsReadableStream{body})
        .define(js::Symbol::AsyncIterator, js::method<&JsReadableStream::iterate>())
        .define("getReader", js::method<&JsReadableStream::get_reader>())
        .define("cancel", js::method<&JsReadableStream::cancel>());
}

} // namespace

js::Value js_response_alloc(const js::Value& prototype, const JsResponseParts& parts) {
    return js::wrap(ResponseNative{parts.body}, prototype)
        .define("status", static_cast<double>(parts.status))
        .define("statusText", parts.status_text)
        .define("ok", parts.status >= 200 && parts.status <= 299)
        .define("headers", parts.headers)
        .define("body", js_readable_stream_alloc(parts.body))
        .define_getter("bodyUsed", js::method<&ResponseNative::body_used>())
        .define("type", "basic")
        .define("url", parts.url)
        .define("arrayBuffer", body_method<to_array_buffer>())
        .define("blob", body_method<to_unsupported_type>())
        .define("bytes", body_method<to_bytes>())
        .define("formData", body_method<to_unsupported_type>())
        .define("json", body_method<to_json>())
        .define("text", body_method<to_text>());
}

js::Value js_setup_response() {
    return js::define_class("Response", js::construct_empty);
}
