/// The parts of the board. `sim/board.cpp` builds and wires them; they live as long as the process.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "sim/core/report.h"

namespace sim {

enum class Reset {
    /// The system supply has come on: the first start, a power cut, or the end of ship mode.
    PowerOn,
    /// The microcontroller alone. Chips outside it keep their state.
    Microcontroller,
};

class Part {
public:
    virtual ~Part() = default;

    /// Called in building order before each start of the firmware.
    virtual void on_reset(Reset) {}

    /// Called when the firmware has stopped for any reason, before it is unloaded. Drop every
    /// pointer into its memory here. If `power_lost`, the system supply has gone as well.
    virtual void on_stop([[maybe_unused]] bool power_lost) {}

    /// Adds the part's fields to the panel's `/state`.
    virtual void describe(Report&) const {}

protected:
    Part() = default;
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
};

namespace detail {
template <class T>
inline T* instance = nullptr;
void adopt(std::unique_ptr<Part> part);
} // namespace detail

/// Builds a part. Of several parts of one type, `get` finds the last.
template <class T, class... Arguments>
T& add(Arguments&&... arguments) {
    auto part = std::make_unique<T>(std::forward<Arguments>(arguments)...);
    detail::instance<T> = part.get();
    detail::adopt(std::move(part));
    return *detail::instance<T>;
}

/// For the `platform` functions and for tests. Parts get each other as constructor arguments.
template <class T>
T& get() {
    return *detail::instance<T>;
}

void for_each_part(const std::function<void(Part&)>& visit);

/// Builds every part. Throws `std::runtime_error` with one line for the user if it cannot.
void build_board();

/// Destroys the parts in reverse order.
void dismantle_board();

} // namespace sim
