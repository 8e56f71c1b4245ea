#include "lib/network/mongoose_timer.h"

MongooseTimer::MongooseTimer(mg_mgr* mgr, std::function<void()> action)
    : mgr_{mgr}, action_{std::move(action)} {}

void MongooseTimer::stop() {
    mg_timer_free(&mgr_->timers, &timer_);
}

void MongooseTimer::start(uint32_t period_ms, bool repeats) {
    stop();
    repeats_ = repeats;
    // Mongoose marks its own one-shot timers as spent after their action, even if that restarted
    // them, and would only begin to count at its next turn.
    mg_timer_init(&mgr_->timers, &timer_, period_ms, MG_TIMER_REPEAT, fire, this);
    timer_.expire = mg_millis() + period_ms;
}

void MongooseTimer::fire(void* self) {
    auto& timer = *static_cast<MongooseTimer*>(self);
    if (!timer.repeats_) timer.stop();
    timer.action_();
}
