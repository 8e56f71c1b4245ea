/// A reply that waits for another thread:
///
///     canvas_show_elements_async(..., [complete = http.defer().completer()](CanvasResult result) {
///         complete([result](HttpConnection& http) { http.reply_...(); });
///     });
#pragma once

#include "applications/services/web_server/http_connection.h"

#include <mongoose.h>

#include <atomic>
#include <functional>

/// Belongs to the server's thread, and ends with the reply or the connection.
class HttpPendingReply : vesk::Pinned {
public:
    /// Runs on the server's thread, and must reply.
    using Answer = std::function<void(HttpConnection& http)>;
    /// Any thread may call it, at any later time. The first answer wins; the others are dropped,
    /// and so is one whose client has gone.
    using Completer = std::function<void(Answer answer)>;

    explicit HttpPendingReply(mg_connection& connection) : connection_{connection} {}
    ~HttpPendingReply();

    Completer completer() const;
    /// At most once.
    void set_timeout(uint32_t timeout_ms, Answer answer);
    /// Keeps a subscription for as long as the reply waits.
    void hold(vesk::Subscription subscription) { subscription_ = std::move(subscription); }

private:
    struct Outcome {
        std::atomic<bool> is_decided = false;
        bool is_wanted = true; ///< Server thread only.
    };

    mg_connection& connection_;
    const std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
    mg_timer timeout_timer_{};
    Answer on_timeout_;
    vesk::Subscription subscription_;
};
