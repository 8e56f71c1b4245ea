#include "lib/network/mongoose_loop.h"

#include "lib/network/mongoose_dns.h"

#include <algorithm>
#include <climits>

namespace {

constexpr uint32_t kIdleTurnMs = 1000;
/// Names no connection: the datagram only ends the manager's sleep.
constexpr unsigned long kBellId = ULONG_MAX;

/// Mongoose looks at its timers only when it wakes, and arms a new one on the next turn.
uint64_t time_to_next_timer(const mg_mgr& mgr) {
    const uint64_t now = mg_millis();
    uint64_t next = UINT64_MAX;
    for (const mg_timer* timer = mgr.timers; timer; timer = timer->next) {
        const bool spent = (timer->flags & MG_TIMER_CALLED) && !(timer->flags & MG_TIMER_REPEAT);
        if (!spent) next = std::min(next, std::max(timer->expire, now) - now);
    }
    return next;
}

} // namespace

MongooseManager::MongooseManager() {
    mg_mgr_init(&mgr_);
    mongoose_dns_init(&mgr_);
}

MongooseManager::~MongooseManager() {
    mongoose_dns_deinit(&mgr_);
    mg_mgr_free(&mgr_);
}

void MongooseManager::poll(uint32_t max_wait_ms) {
    mg_mgr_poll(&mgr_, static_cast<int>(std::min<uint64_t>(max_wait_ms, time_to_next_timer(mgr_))));
}

mg_connection* MongooseManager::find(unsigned long connection_id) {
    mg_connection* connection = mgr_.conns;
    while (connection && connection->id != connection_id) connection = connection->next;
    return connection;
}

MongooseLoop::MongooseLoop(uint32_t queue_depth)
    : calls{queue_depth, [this] { ring(); }}, queue_depth_{queue_depth} {
    vesk_check(mg_wakeup_init(manager.get()));
}

void MongooseLoop::run() {
    while (!stopped_) {
        // A call may have marked a connection for closing, which does not end a sleep.
        const bool served = serve_calls();
        manager.poll(served ? 0 : kIdleTurnMs);
    }
    // The loop may be destroyed next, so let the caller of `stop` finish ringing first.
    const vesk::Lock lock{stopping_};
}

void MongooseLoop::stop() {
    const vesk::Lock lock{stopping_};
    calls.call([this] { stopped_ = true; });
}

void MongooseLoop::post_to(unsigned long connection_id, std::function<void(mg_connection&)> work) {
    auto deliver = [this, connection_id, work = std::move(work)] {
        if (mg_connection* connection = manager.find(connection_id)) work(*connection);
    };
    if (vesk_thread_get_current_id() == owner_) {
        own_posts_.emplace_back(std::move(deliver));
    } else {
        calls.post(std::move(deliver));
    }
}

void MongooseLoop::ring() {
    if (!rung_.exchange(true)) mg_wakeup(manager.get(), kBellId, "", 0);
}

bool MongooseLoop::serve_calls() {
    rung_ = false;
    const auto own_posts = std::exchange(own_posts_, {});
    for (const auto& work : own_posts) work();
    // At most one queue's worth, so that busy callers do not starve the connections.
    uint32_t served = 0;
    while (served < queue_depth_ && calls.serve_one(0)) ++served;
    return served > 0 || !own_posts.empty();
}
