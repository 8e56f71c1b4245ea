/// Descriptions of animations, which `Object::animate` runs. Times are in milliseconds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace gfx {

/// A cubic Bezier easing curve from (0, 0) to (1024, 1024). A y outside that range overshoots.
struct Path {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 1024;
    int32_t y2 = 1024;

    /// The progress at `time`, both in 1/1024.
    int32_t at(int32_t time) const;
};

inline constexpr Path linear{};
inline constexpr Path ease_in{430, 0, 1024, 1024};
inline constexpr Path ease_out{0, 0, 594, 1024};
inline constexpr Path ease_in_out{430, 0, 594, 1024};

/// Runs: delay, from -> to, [reverse_delay, to -> from], [repeat_delay, and again for ever].
/// Both callbacks may start and stop animations and destroy objects, their own included.
struct Animation {
    int32_t from = 0;
    int32_t to = 0;
    uint32_t duration = 0;
    uint32_t delay = 0;
    Path path = linear;
    std::optional<uint32_t> reverse_duration{}; ///< none: no way back
    uint32_t reverse_delay = 0;
    std::optional<Path> reverse_path{}; ///< none: `path`
    bool repeat = false;
    uint32_t repeat_delay = 0;
    /// Whether `from` is applied at once. Otherwise the first value applied is the first other one.
    bool early_apply = true;
    /// Called whenever the value changes; the end of each phase is always reached exactly.
    std::function<void(int32_t value)> apply{};
    std::function<void()> completed{};
};

} // namespace gfx
