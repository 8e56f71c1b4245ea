/// Where the interface meets QuickJS.
#pragma once

#include "lib/js_engine/engine.h"

#include <quickjs.h>

#include <cstring>

namespace js {

struct Engine::State {
    struct Function {
        Handler handler;
        void* context;
        unsigned required;

        bool operator==(const Function&) const = default;
    };

    Host& host;
    JSRuntime* runtime = nullptr;
    JSContext* context = nullptr;
    JSClassID native_class = 0;
    /// By `Symbol`; taken before any script can replace the global.
    JSAtom symbols[2] = {};
    /// The engine hands a native function back its index in here.
    std::vector<Function> functions;

    size_t heap_size = 0;
    size_t budget = SIZE_MAX / 2;
    bool is_loading = false;
    bool load_ran_out_of_memory = false;
    uint32_t imports_tried = 0;
    bool imports_are_closed = false;
    uint32_t polls = 0;
};

extern Engine::State* engine;

/// Converts between our values and the engine's.
struct Raw {
    static_assert(sizeof(JSValue) <= sizeof(Value));

    static JSValue borrow(const Value& value) {
        JSValue raw;
        std::memcpy(&raw, value.raw_, sizeof(raw));
        return raw;
    }

    /// For a call that takes over the reference.
    static JSValue share(const Value& value) { return JS_DupValue(engine->context, borrow(value)); }

    static void store(Value& value, JSValue raw) { std::memcpy(value.raw_, &raw, sizeof(raw)); }

    static Value adopt(JSValue raw) {
        Value value;
        store(value, raw);
        return value;
    }

    static Value copy(JSValue raw) { return adopt(JS_DupValue(engine->context, raw)); }
};

} // namespace js
