#include "lib/gfx/engine.h"

namespace gfx {
namespace {

constexpr int32_t kPathEnd = 1024;

/// One coordinate of the curve at the parameter `t`, with both in 1/65536.
int64_t bezier(int64_t t, int32_t first, int32_t second) {
    const int64_t rest = 65536 - t;
    const int64_t t2 = t * t >> 16;
    return 3 * ((rest * rest >> 16) * t >> 16) * first + 3 * (rest * t2 >> 16) * second +
           (t2 * t >> 16) * kPathEnd;
}

int32_t interpolate(int32_t from, int32_t to, uint32_t time, uint32_t duration, const Path& path) {
    const int64_t distance = int64_t{to} - from;
    // Worked out directly, because 1024 steps are too coarse for a long text that scrolls.
    if (path.x1 == path.y1 && path.x2 == path.y2) {
        return static_cast<int32_t>(from + distance * time / duration);
    }
    const int32_t progress = path.at(static_cast<int32_t>(int64_t{time} * kPathEnd / duration));
    return static_cast<int32_t>(from + distance * progress / kPathEnd);
}

class Running {
public:
    Running(Object* owner, std::string_view name, Animation animation)
        : owner_{owner}, name_{name}, animation_{std::move(animation)},
          phase_start_{port().tick_ms()}, wait_{animation_.delay}, value_{animation_.from} {}

    bool belongs_to(const Object* object) const { return owner_ == object; }
    std::string_view name() const { return name_; }
    bool stopped() const { return owner_ == nullptr; }
    void stop() { owner_ = nullptr; }

    void apply_early() const {
        if (animation_.early_apply && animation_.apply) animation_.apply(value_);
    }

    void step(uint32_t now) {
        const int64_t time = int64_t{static_cast<int32_t>(now - phase_start_)} - wait_;
        if (time < 0) return;
        const int32_t from = reversing_ ? animation_.to : animation_.from;
        const int32_t to = reversing_ ? animation_.from : animation_.to;
        const uint32_t duration = reversing_ ? *animation_.reverse_duration : animation_.duration;
        if (time < duration) {
            const Path path =
                reversing_ ? animation_.reverse_path.value_or(animation_.path) : animation_.path;
            show(interpolate(from, to, static_cast<uint32_t>(time), duration, path));
            return;
        }
        show(to);
        if (!stopped()) {
            // A phase of no length would never catch up with the clock.
            phase_start_ = wait_ + duration == 0 ? now : phase_start_ + wait_ + duration;
            next_phase();
        }
    }

private:
    void show(int32_t value) {
        if (std::exchange(value_, value) != value && animation_.apply) animation_.apply(value);
    }

    void next_phase() {
        reversing_ = !reversing_ && animation_.reverse_duration.has_value();
        wait_ = reversing_ ? animation_.reverse_delay : animation_.repeat_delay;
        if (!reversing_ && !animation_.repeat) {
            stop();
            if (animation_.completed) animation_.completed();
        }
    }

    Object* owner_;
    std::string_view name_;
    Animation animation_;
    uint32_t phase_start_;
    uint32_t wait_;
    int32_t value_;
    bool reversing_ = false;
};

// Stopping only marks an entry, since its own callback may be running. Each cycle sweeps up.
std::vector<std::unique_ptr<Running>> animations;

} // namespace

int32_t Path::at(int32_t time) const {
    if (time <= 0 || time >= kPathEnd) return std::clamp<int32_t>(time, 0, kPathEnd);
    int64_t t = 0;
    for (int64_t step = 32768; step != 0; step /= 2) {
        if (bezier(t + step, x1, x2) <= int64_t{time} << 16) t += step;
    }
    return static_cast<int32_t>((bezier(t, y1, y2) + 32768) >> 16);
}

void run_animations(uint32_t now) {
    // What a callback starts waits for the next cycle.
    for (size_t i = 0, count = animations.size(); i < count; ++i) {
        if (Running& animation = *animations[i]; !animation.stopped()) animation.step(now);
    }
    std::erase_if(animations, [](const auto& animation) { return animation->stopped(); });
}

void Object::animate(std::string_view name, Animation animation) {
    stop_animation(name);
    animations.emplace_back(std::make_unique<Running>(this, name, std::move(animation)))
        ->apply_early();
}

void Object::stop_animation(std::string_view name) {
    for (const auto& animation : animations) {
        if (animation->belongs_to(this) && animation->name() == name) animation->stop();
    }
}

void Object::stop_animations() {
    for (const auto& animation : animations) {
        if (animation->belongs_to(this)) animation->stop();
    }
}

} // namespace gfx
