#include "applications/services/js_runner/bindings/bindings.h"

#include <algorithm>
#include <cinttypes>
#include <map>

namespace {

constexpr char TAG[] = "JsInterval";

/// So that no script can make its thread spin.
constexpr uint32_t kMinDelayMs = 10;
/// The tick wraps, so the clock below must be read at least this often.
constexpr uint64_t kMaxSleepMs = 1u << 30;

uint32_t to_delay(const js::Value& argument) {
    const float delay = argument.as_number().value_or(0);
    if (!(delay >= kMinDelayMs)) return kMinDelayMs;
    return delay >= 0x1p32f ? UINT32_MAX : static_cast<uint32_t>(delay);
}

/// All timers share one of the loop's, so that their number costs the script and not the system.
class JsTimers : public JsBinding {
public:
    explicit JsTimers(JsRunnerApp& app) : app_{app} {
        const js::Value clear = js::bound<&JsTimers::clear>(this);
        js::global()
            .define("setTimeout", js::bound<&JsTimers::set<true>>(this))
            .define("setInterval", js::bound<&JsTimers::set<false>>(this))
            .define("clearTimeout", clear)
            .define("clearInterval", clear);
    }

    bool is_busy() const override { return !intervals_.empty(); }
    void abort() override { intervals_.clear(); }

private:
    struct IntervalContext {
        bool once;
        uint32_t delay;
        uint64_t due;
        js::Value callback;
    };
    using Entry = std::pair<const uint32_t, IntervalContext>;

    template <bool Once>
    js::Value set(const js::Call& call) {
        if (call.count() != 2) return js::throw_error("Wrong argument count");
        const uint32_t delay = to_delay(call[1]);
        const uint64_t due = now() + delay;
        intervals_.insert({last_id_, {Once, delay, due, call[0]}});
        if (due < wake_time_) wake_at(due);
        return static_cast<double>(last_id_++);
    }

    js::Value clear(const js::Call& call) {
        if (call.count() != 1) return js::throw_error("Wrong argument count");
        const double number = call[0].as_number().value_or(-1);
        if (!(number >= 0 && number <= UINT32_MAX)) return {};
        const auto id = static_cast<uint32_t>(number);
        if (!intervals_.erase(id)) VESK_LOG_E(TAG, "Interval with ID %" PRIu32 " is not found", id);
        return {};
    }

    uint64_t now() { return clock_ += vesk_get_tick() - static_cast<uint32_t>(clock_); }

    /// Never at once: keys and responses get their turn, however slow the callbacks are.
    void wake_at(uint64_t due) {
        const uint64_t from = now();
        wake_time_ = std::clamp(due, from + 1, from + kMaxSleepMs);
        timer_.start(static_cast<uint32_t>(wake_time_ - from));
    }

    /// Of those that are due together, the one that was set first.
    Entry* earliest() {
        const auto found =
            std::min_element(intervals_.begin(), intervals_.end(),
                             [](auto& a, auto& b) { return a.second.due < b.second.due; });
        return found == intervals_.end() ? nullptr : &*found;
    }

    void on_wake() {
        wake_time_ = UINT64_MAX;
        const uint64_t woken = now();
        Entry* next = earliest();
        for (; next && next->second.due <= woken; next = earliest()) fire(*next, woken);
        if (next) wake_at(next->second.due);
    }

    void fire(Entry& entry, uint64_t woken) {
        const uint32_t id = entry.first;
        IntervalContext& timer = entry.second;
        const bool once = timer.once;
        timer.due += ((woken - timer.due) / timer.delay + 1) * timer.delay; // Late ones skip.

        if (!app_.should_stop() && timer.callback.call({}).is_exception()) print_uncaught();
        if (once) intervals_.erase(id);
        app_.after_callback();
    }

    void print_uncaught() {
        const std::optional<std::string> text = app_.take_exception_text();
        if (!text) return app_.print(JsRunnerConsoleSeverityError, "Uncaught exception");
        app_.print(JsRunnerConsoleSeverityError, "Uncaught:", JsRunnerConsoleSeparatorSpace);
        app_.print(JsRunnerConsoleSeverityError, *text);
    }

    JsRunnerApp& app_;
    std::map<uint32_t, IntervalContext, std::less<>, js::Allocator<Entry>> intervals_;
    uint32_t last_id_ = 0;
    uint64_t clock_ = 0; ///< The tick, with its wraps counted.
    uint64_t wake_time_ = UINT64_MAX;
    vesk::LoopTimer timer_{app_.loop(), VeskEventLoopTimerTypeOnce, [this] { on_wake(); }};
};

} // namespace

std::unique_ptr<JsBinding> js_setup_interval_methods(JsRunnerApp& app) {
    return std::make_unique<JsTimers>(app);
}
