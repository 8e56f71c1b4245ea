#include "applications/services/web_server/http_pending_reply.h"

#include "applications/services/web_server/web_server_i.h"

HttpPendingReply::~HttpPendingReply() {
    outcome_->is_wanted = false;
    mg_timer_free(&connection_.mgr->timers, &timeout_timer_);
}

HttpPendingReply::Completer HttpPendingReply::completer() const {
    return [conn_id = connection_.id, outcome = outcome_](Answer answer) {
        if (outcome->is_decided.exchange(true)) return;
        web_srv_get_loop().post_to(conn_id,
                                   [outcome, answer = std::move(answer)](mg_connection& raw) {
                                       if (outcome->is_wanted) answer(HttpConnection::of(raw));
                                   });
    };
}

void HttpPendingReply::set_timeout(uint32_t timeout_ms, Answer answer) {
    vesk_check(!on_timeout_);
    on_timeout_ = std::move(answer);
    // Posted rather than run: the reply destroys this timer, which Mongoose is still using.
    const auto expire = [](void* context) {
        auto& self = *static_cast<HttpPendingReply*>(context);
        self.completer()(self.on_timeout_);
    };
    mg_timer_init(&connection_.mgr->timers, &timeout_timer_, timeout_ms, MG_TIMER_ONCE, expire,
                  this);
}
