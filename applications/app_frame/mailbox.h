/// An app's one way in for other threads. It has no limit, so that a sender never waits: the GUI
/// thread and the services send while they hold locks that the app may be waiting for.
#pragma once

#include "lib/vesk/vesk.h"

#include <list>

class Mailbox : vesk::Pinned {
public:
    using Action = std::function<void()>;

    /// Names one stay in a scene. What is addressed to it is dropped once the scene has been left.
    using Visit = uint32_t;
    static constexpr Visit kAnyVisit = 0;

    /// Takes over the custom events of `loop`.
    explicit Mailbox(vesk::EventLoop& loop);

    /// Any thread. Actions run on the loop's thread, in the order in which they were posted.
    void post(Visit visit, Action action);

    /// A callable for any thread that copies its arguments and posts `handler` with them. A handler
    /// that takes no arguments will do for any.
    template <typename Handler>
    auto deferred(Visit visit, Handler handler) {
        return [this, visit, handler](const auto&... arguments) {
            if constexpr (std::is_invocable_v<const Handler&, decltype(arguments)...>) {
                post(visit, [handler, arguments...] { handler(arguments...); });
            } else {
                post(visit, handler);
            }
        };
    }

    // The rest is for the loop's thread.

    /// Runs `action` as soon as the running callback has returned, before anything posted.
    void post_first(Action action);
    Visit visit() const { return visit_; }
    void end_visit() { ++visit_; }

private:
    struct Letter {
        Visit visit;
        Action action;
    };

    void deliver_one();
    void run_urgent();

    vesk::EventLoop& loop_;
    std::list<Letter> letters_; ///< changed only in critical sections
    std::list<Action> urgent_;
    Visit visit_ = kAnyVisit + 1;
};
