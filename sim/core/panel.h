/// The calls of the panel port, which stands in for hands and eyes. Parts add their own when they
/// are built. Handlers run on the board's thread, between two steps of the firmware.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/core/clock.h"
#include "sim/core/report.h"

namespace sim::panel {

/// Its getters throw `std::invalid_argument`, which the caller receives as status 400.
struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string, std::less<>> parameters;
    std::string body;

    bool has(std::string_view name) const { return parameters.contains(name); }
    const std::string& text(std::string_view name) const;
    int64_t number(std::string_view name, int64_t min, int64_t max,
                   std::optional<int64_t> fallback = {}) const;
    /// The index of the parameter's value among `choices`.
    size_t choice(std::string_view name, const std::vector<std::string>& choices) const;
};

struct Response {
    int status = 200;
    std::string content_type = "application/json";
    std::string body = "{}";
    std::map<std::string, std::string> headers = {};

    static Response json(const Report& report) { return {.body = report.json()}; }
    static Response error(int status, std::string_view text);
};

/// Answers a request. Call it exactly once, now or from a later event.
using Reply = std::function<void(Response)>;

void add_route(std::string method, std::string path,
               std::function<void(const Request&, Reply)> handler);

/// Runs `delay` of virtual time as fast as possible, then answers with the time reached.
void reply_after(Time delay, Reply reply);

/// Add a parameter to `POST /set`. The call answers when `settle` has passed.
void add_switch(std::string name, int64_t min, int64_t max, std::function<void(int64_t)> set,
                Time settle = 0);
/// The same, for a value that may also be `auto`, which `set` receives as `std::nullopt`.
void add_auto_switch(std::string name, int64_t min, int64_t max,
                     std::function<void(std::optional<int64_t>)> set, Time settle = 0);
void add_choice(std::string name, std::vector<std::string> choices, std::function<void(size_t)> set,
                Time settle = 0);

/// Routes a request. The HTTP server calls it, and so may a unit test.
void handle(const Request& request, Reply reply);

} // namespace sim::panel
