#include "applications/services/js_runner/bindings/fetch_i.h"

#include "lib/toolbox/text.h"

namespace {

struct HeadersNative {
    struct Field {
        js::Value name;
        js::Value value;
    };

    js::Vector<Field> fields;

    /// The last of that name.
    Field* find(std::string_view name) {
        for (auto field = fields.rbegin(); field != fields.rend(); ++field) {
            if (text_equal_ignoring_case(*js::Text{field->name}, name)) return &*field;
        }
        return nullptr;
    }

    js::Value get(const js::Call& call) {
        const js::Text name{call[0]};
        if (!name) return js::exception();
        const Field* const field = find(*name);
        return field ? field->value : nullptr;
    }

    js::Value has(const js::Call& call) {
        const js::Value value = get(call);
        return value.is_exception() ? value : js::Value{!value.is_null()};
    }

    js::Value set(const js::Call& call) {
        const js::Text name{call[0]};
        if (!name) return js::exception();
        const js::Value value = call[1].to_string();
        if (value.is_exception()) return value;
        Field* const found = find(*name);
        (found ? *found : fields.emplace_back()) = {*name, value};
        return {};
    }

    js::Value for_each(const js::Call& call) {
        if (!call[0].is_function()) return js::throw_type_error("Function argument required");
        // By index, because the callback may add fields.
        for (size_t i = 0; i < fields.size(); ++i) {
            const js::Value result =
                call[0].call(call[1], {fields[i].value, fields[i].name, call.self});
            if (result.is_exception()) return result;
        }
        return {};
    }
};

enum IterMode { IterModePairs, IterModeKeys, IterModeValues };

struct HeadersIter {
    js::Value parent;
    IterMode mode;
    size_t index = 0;

    js::Value next(const js::Call&) {
        const auto& fields = parent.native<HeadersNative>()->fields;
        if (index >= fields.size()) return js::iterator_result({}, true);
        const auto [name, value] = fields[index++];
        if (mode == IterModePairs) return js::iterator_result(js::array({name, value}), false);
        return js::iterator_result(mode == IterModeKeys ? name : value, false);
    }

    js::Value itself(const js::Call& call) { return call.self; }
};

template <IterMode Mode>
js::Value iterate(const js::Call& call) {
    if (!call.self.native<HeadersNative>()) return js::throw_invalid_this();
    return js::wrap(HeadersIter{call.self, Mode})
        .define("next", js::method<&HeadersIter::next>())
        .define(js::Symbol::Iterator, js::method<&HeadersIter::itself>());
}

} // namespace

js::Value js_headers_alloc(const js::Value& prototype, const HttpHeaders& headers) {
    HeadersNative native;
    for (const HttpHeader& header : headers) {
        native.fields.push_back({std::string_view{header.key}, std::string_view{header.value}});
    }
    return js::wrap(std::move(native), prototype);
}

js::Value js_setup_headers() {
    const js::Handler construct = [](const js::Call& call) {
        return js_headers_alloc(call.self, {});
    };
    return js::define_class("Headers", construct)
        .define("get", js::method<&HeadersNative::get>(1))
        .define("set", js::method<&HeadersNative::set>(2))
        .define("has", js::method<&HeadersNative::has>(1))
        .define("forEach", js::method<&HeadersNative::for_each>(1))
        .define("entries", js::function(iterate<IterModePairs>))
        .define("keys", js::function(iterate<IterModeKeys>))
        .define("values", js::function(iterate<IterModeValues>));
}
