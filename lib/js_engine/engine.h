/// The JavaScript engine. There is one at a time, and it belongs to the thread that made it. Every
/// `Value` must go before it does.
#pragma once

#include "lib/js_engine/value.h"

namespace js {

/// A heap size is meant for a microcontroller's compact engine. This one takes about so many times
/// as much for the same data, and a script may use that on top of the built-ins and bindings.
inline constexpr size_t kHeapFactor = 8;

/// What the engine asks of its owner.
class Host {
public:
    /// Asked often. While it answers true, code ends with an exception that cannot be caught.
    virtual bool should_stop() const = 0;
    /// `name` is relative to the folder of the first module, and normalised.
    virtual std::optional<String> read_module(const std::string& name) = 0;
    virtual int64_t current_time_ms() = 0;
    /// East of UTC.
    virtual int utc_offset_minutes(int64_t unix_seconds) = 0;
    /// A running script has gone over its budget. Must not return: the engine cannot go on.
    virtual void on_out_of_memory() = 0;

protected:
    ~Host() = default;
};

struct LoadResult {
    enum Stage { Parsing, Linking };

    Value module; ///< Or the exception.
    Stage stage;
    bool is_out_of_memory;
};

class Engine : vesk::Pinned {
public:
    explicit Engine(Host& host);
    ~Engine();

    /// Starts the budget: what is in use now, plus `kHeapFactor` times `heap_size`.
    void limit_heap(size_t heap_size);
    /// Whether `size` more bytes would leave the script an eighth of its budget. May collect.
    bool has_room(size_t size);
    /// Goes to `Host::on_out_of_memory` if the script keeps more than its budget. May collect.
    void enforce_budget();

    /// Compiles a module and all that it imports, and runs nothing.
    LoadResult load_module(String source, const char* name);
    Value compile_script(const char* source);
    /// A script gives its result. A module gives a promise for the end of its top level.
    Value run(const Value& code);
    /// The reason, if `promise` is a rejected promise.
    std::optional<Value> rejection(const Value& promise);

    /// Runs the oldest promise job and gives undefined or the exception; nothing if there is none.
    std::optional<Value> run_job();
    void discard_jobs();

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace js
