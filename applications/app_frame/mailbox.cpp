/*
 * Queues actions for the loop's thread, which runs urgent ones first and then one posted letter
 * per turn.
 */
#include "applications/app_frame/mailbox.h"

namespace {

constexpr uint32_t kMailEvent = 1;

} // namespace

Mailbox::Mailbox(vesk::EventLoop& loop) : loop_{loop} {
    loop_.on_custom_event([this](uint32_t) { deliver_one(); });
}

void Mailbox::post(Visit visit, Action action) {
    // Built outside the critical section, so that allocation happens there and the splice only
    // relinks a node.
    std::list<Letter> letter;
    letter.push_back({visit, std::move(action)});

    const vesk::CriticalSection critical;
    letters_.splice(letters_.end(), letter);
    loop_.raise(kMailEvent);
}

void Mailbox::post_first(Action action) {
    urgent_.push_back(std::move(action));
    loop_.raise(kMailEvent);
}

// One letter a turn, so that a flood of them keeps neither timers nor a stop waiting.
void Mailbox::deliver_one() {
    run_urgent();

    std::list<Letter> taken;
    {
        const vesk::CriticalSection critical;
        if (letters_.empty()) return;
        taken.splice(taken.end(), letters_, letters_.begin());
        if (!letters_.empty()) loop_.raise(kMailEvent);
    }
    if (const Letter& letter = taken.front(); letter.visit == kAnyVisit || letter.visit == visit_) {
        letter.action();
        // A change of scene that the letter asked for happens now, before the next letter is
        // compared with `visit_`.
        run_urgent();
    }
}

void Mailbox::run_urgent() {
    // An action may append others while it runs; it stays at the front until it returns, and they
    // follow in the same loop.
    for (; !urgent_.empty(); urgent_.pop_front()) urgent_.front()();
}
