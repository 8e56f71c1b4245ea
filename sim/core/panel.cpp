/*
 * Routes panel requests to handlers and answers them at once or later in virtual time. `handle`
 * looks up the path, then the method, and turns a thrown `std::invalid_argument` into status 400.
 * The built-in `/set` takes its parameters from `switches`, which the `add_switch` family fills.
 * Delayed answers go through `reply_after`, which lifts the pacing until they are due.
 */
#include "sim/core/panel.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "sim/core/host.h"

namespace sim::panel {
namespace {

// Each kind of switch is reduced to one integer, so `set_switches` can treat them alike. `parse`
// throws on bad text and must not change anything; `set` gets only values that have passed it.
struct Switch {
    std::function<int64_t(const Request&)> parse;
    std::function<void(int64_t)> set;
    Time settle;
};

std::map<std::string, Switch> switches;

/// A call with one bad parameter changes nothing.
void set_switches(const Request& request, Reply reply) {
    std::vector<std::pair<const Switch*, int64_t>> changes;
    for (const auto& [name, text] : request.parameters) {
        const auto entry = switches.find(name);
        if (entry == switches.end()) {
            std::string known;
            for (const auto& other : switches) known += ' ' + other.first;
            throw std::invalid_argument{"no switch is named " + name + "; there are:" + known};
        }
        // A bad value throws here, while no `set` has run yet. The pointer holds because the nodes
        // of a map do not move.
        changes.emplace_back(&entry->second, entry->second.parse(request));
    }

    Time settle = 0;
    for (const auto& [change, value] : changes) {
        change->set(value);
        // Settling times run side by side, so the longest counts: 20 ms and 50 ms make 50 ms, not
        // 70 ms.
        settle = std::max(settle, change->settle);
    }
    reply_after(settle, std::move(reply));
}

using Handler = std::function<void(const Request&, Reply)>;

/// By path, then by method.
std::map<std::string, std::map<std::string, Handler>> routes{{"/set", {{"POST", set_switches}}}};

} // namespace

const std::string& Request::text(std::string_view name) const {
    const auto entry = parameters.find(name);
    if (entry == parameters.end()) throw std::invalid_argument{std::string{name} + " is missing"};
    return entry->second;
}

int64_t Request::number(std::string_view name, int64_t min, int64_t max,
                        std::optional<int64_t> fallback) const {
    // The fallback replaces only a missing parameter and is not checked against the range. One
    // that is present but malformed still throws.
    if (fallback && !has(name)) return *fallback;
    const std::string& digits = text(name);
    const char* const end = digits.data() + digits.size();
    int64_t value = 0;
    const auto result = std::from_chars(digits.data(), end, value);
    // An empty or overflowing number sets `ec`, and trailing text leaves `ptr` short of `end`, as
    // the `x` in `12x` does.
    if (result.ec != std::errc{} || result.ptr != end || value < min || value > max) {
        throw std::invalid_argument{std::string{name} + " must be a whole number from " +
                                    std::to_string(min) + " to " + std::to_string(max)};
    }
    return value;
}

size_t Request::choice(std::string_view name, const std::vector<std::string>& choices) const {
    const auto match = std::ranges::find(choices, text(name));
    if (match != choices.end()) return static_cast<size_t>(match - choices.begin());
    std::string message = std::string{name} + " must be one of:";
    for (const std::string& choice : choices) message += ' ' + choice;
    throw std::invalid_argument{message};
}

Response Response::error(int status, std::string_view text) {
    return {.status = status, .body = Report{}.add("error", text).json()};
}

void add_route(std::string method, std::string path, Handler handler) {
    routes[std::move(path)][std::move(method)] = std::move(handler);
}

void reply_after(Time delay, Reply reply) {
    // Without this the event would have to wait for real time, and at speed 0 it would not come
    // due.
    host::hurry_until(now() + delay);
    after(delay, [reply] { reply(Response::json(Report{}.add("time_ms", now() / 1_ms))); });
}

void add_switch(std::string name, int64_t min, int64_t max, std::function<void(int64_t)> set,
                Time settle) {
    const auto parse = [=](const Request& request) { return request.number(name, min, max); };
    switches[name] = {parse, std::move(set), settle};
}

void add_auto_switch(std::string name, int64_t min, int64_t max,
                     std::function<void(std::optional<int64_t>)> set, Time settle) {
    // One below the range cannot collide with a real value, as `number` refuses it: a range from 0
    // makes `auto` -1. `min` must therefore be above the lowest `int64_t`.
    const int64_t automatic = min - 1;
    const auto parse = [=](const Request& request) {
        return request.text(name) == "auto" ? automatic : request.number(name, min, max);
    };
    const auto apply = [automatic, set = std::move(set)](int64_t value) {
        set(value == automatic ? std::nullopt : std::optional{value});
    };
    switches[name] = {parse, apply, settle};
}

void add_choice(std::string name, std::vector<std::string> choices, std::function<void(size_t)> set,
                Time settle) {
    const auto parse = [=](const Request& request) { return request.choice(name, choices); };
    switches[name] = {parse, std::move(set), settle};
}

void handle(const Request& request, Reply reply) {
    const auto path = routes.find(request.path);
    if (path == routes.end()) return reply(Response::error(404, "no such call"));
    const auto handler = path->second.find(request.method);
    if (handler == path->second.end()) {
        // `begin` is valid because a path enters `routes` together with its first method.
        return reply(Response::error(405, "use " + path->second.begin()->first));
    }
    try {
        // The handler gets a copy, so `reply` is still usable in the catch block. A handler must
        // throw before it replies, or the request is answered twice.
        handler->second(request, reply);
    } catch (const std::invalid_argument& error) {
        reply(Response::error(400, error.what()));
    }
}

} // namespace sim::panel
