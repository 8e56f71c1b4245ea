#include "applications/services/js_runner/bindings/bindings.h"

#include <algorithm>
#include <cinttypes>
#include <map>
#include <set>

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
class JsRunnerAppInterval : public JsBinding {
public:
    explicit JsRunnerAppInterval(JsRunnerApp& app) : app_{app} {
        const js::Value clear = js::bound<&JsRunnerAppInterval::clear>(this);
        js::global()
            .define("setTimeout", js::bound<&JsRunnerAppInterval::set<true>>(this))
            .define("setInterval", js::bound<&JsRunnerAppInterval::set<false>>(this))
            .define("clearTimeout", clear)
            .define("clearInterval", clear);
    }

    bool is_busy() const override { return !intervals_.empty(); }

    void abort() override {
        intervals_.clear();
        schedule_.clear();
    }

private:
    struct IntervalContext {
        bool once;
        uint32_t delay;
        uint64_t due;
        js::Value callback;
    };
    using Entry = std::pair<const uint32_t, IntervalContext>;
    /// The time and the id: of those that are due together, the one that was set first goes first.
    using Appointment = std::pair<uint64_t, uint32_t>;

    template <bool Once>
    js::Value set(const js::Call& call) {
        if (call.count() != 2) return js::throw_error("Wrong argument count");
        const uint32_t delay = to_delay(call[1]);
        const uint64_t due = now() + delay;
        intervals_.insert({last_id_, {Once, delay, due, call[0]}});
        schedule_.insert({due, last_id_});
        if (due < wake_time_) wake_at(due);
        return static_cast<double>(last_id_++);
    }

    js::Value clear(const js::Call& call) {
        if (call.count() != 1) return js::throw_error("Wrong argument count");
        const double number = call[0].as_number().value_or(-1);
        if (!(number >= 0 && number <= UINT32_MAX)) return {};
        const auto id = static_cast<uint32_t>(number);
        if (!remove(id)) VESK_LOG_E(TAG, "Interval with ID %" PRIu32 " is not found", id);
        return {};
    }

    bool remove(uint32_t id) {
        const auto found = intervals_.find(id);
        if (found == intervals_.end()) return false;
        schedule_.erase({found->second.due, id});
        intervals_.erase(found);
        return true;
    }

    uint64_t now() { return clock_ += vesk_get_tick() - static_cast<uint32_t>(clock_); }

    /// Never at once: keys and responses get their turn, however slow the callbacks are.
    void wake_at(uint64_t due) {
        const uint64_t from = now();
        wake_time_ = std::clamp(due, from + 1, from + kMaxSleepMs);
        timer_.start(static_cast<uint32_t>(wake_time_ - from));
    }

    void on_wake() {
        wake_time_ = UINT64_MAX;
        const uint64_t woken = now();
        while (!schedule_.empty()) {
            const auto [due, id] = *schedule_.begin();
            if (due > woken) return wake_at(due);
            fire(id, woken);
        }
    }

    void fire(uint32_t id, uint64_t woken) {
        IntervalContext& timer = intervals_.find(id)->second;
        const bool once = timer.once;
        schedule_.erase({timer.due, id});
        timer.due += ((woken - timer.due) / timer.delay + 1) * timer.delay; // Late ones skip.
        schedule_.insert({timer.due, id});

        if (!app_.should_stop() && timer.callback.call({}).is_exception()) print_uncaught();
        if (once) remove(id);
        app_.after_callback();
    }

    void print_uncaught() {
        const std::optional<std::string> text = js_get_exception_string(app_);
        if (!text) return app_.print(JsRunnerConsoleSeverityError, "Uncaught exception");
        app_.print(JsRunnerConsoleSeverityError, "Uncaught:", JsRunnerConsoleSeparatorSpace);
        app_.print(JsRunnerConsoleSeverityError, *text);
    }

    JsRunnerApp& app_;
    std::map<uint32_t, IntervalContext, std::less<>, js::Allocator<Entry>> intervals_;
    std::set<Appointment, std::less<Appointment>, js::Allocator<Appointment>> schedule_;
    uint32_t last_id_ = 0;
    uint64_t clock_ = 0; ///< The tick, with its wraps counted.
    uint64_t wake_time_ = UINT64_MAX;
    vesk::LoopTimer timer_{app_.loop(), VeskEventLoopTimerTypeOnce, [this] { on_wake(); }};
};

} // namespace

std::unique_ptr<JsBinding> js_setup_interval_methods(JsRunnerApp& app) {
    return std::make_unique<JsRunnerAppInterval>(app);
}
