/// The frames for threads that run Mongoose. Each belongs to the thread that made it.
#pragma once

#include "lib/network/network.h"
#include "lib/vesk/vesk.h"

#include <mongoose.h>

#include <atomic>
#include <vector>

/// A manager with all that it needs: the thread's socket state and the current DNS server.
/// Construction waits for the network core; destruction closes the connections that are left.
class MongooseManager : vesk::Pinned {
public:
    MongooseManager();
    ~MongooseManager();

    mg_mgr* get() { return &mgr_; }

    /// One turn. Sleeps until a connection is ready, a Mongoose timer is due or the time is up.
    void poll(uint32_t max_wait_ms);

    /// Null once that connection has closed.
    mg_connection* find(unsigned long connection_id);

private:
    NetworkThread network_thread_;
    mg_mgr mgr_{};
};

/// A service on a manager, which other threads reach through `calls`:
///
///     MqttStatus mqtt_get_status(Mqtt* mqtt) {
///         return mqtt->loop.calls.call([&] { return mqtt->status; });
///     }
///
/// Unlike the payload of `mg_wakeup`, which is a datagram, a call is never lost. The datagram only
/// rings the bell; if lwIP drops it, the call waits for the next turn, a second at most.
class MongooseLoop {
public:
    explicit MongooseLoop(uint32_t queue_depth = 32);

    /// Serves connections and calls until `stop`.
    void run();
    /// Any thread, and like every use of `calls` not under the core lock.
    void stop();

    /// Runs `work` on the loop's thread, unless the connection has closed by then. Any thread;
    /// waits only for room in the queue. On the loop's own thread it never waits.
    void post_to(unsigned long connection_id, std::function<void(mg_connection&)> work);

    MongooseManager manager;
    vesk::CallQueue calls;

private:
    void ring();
    bool serve_calls();

    const uint32_t queue_depth_;
    const VeskThreadId owner_ = vesk_thread_get_current_id();
    std::vector<std::function<void()>> own_posts_;
    std::atomic<bool> rung_ = false;
    vesk::Mutex stopping_;
    bool stopped_ = false;
};
