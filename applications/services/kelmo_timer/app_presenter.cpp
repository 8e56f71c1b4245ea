#include "applications/services/kelmo_timer/app_presenter.h"

#include "applications/services/desktop/desktop.h"
#include "applications/services/kelmo_timer/kelmo_timer_app.h"
#include "applications/services/loader/loader.h"

namespace {

/// The app may be on its way anyhow, and a request would then replace it with itself.
constexpr uint32_t kPatienceMs = 500;
constexpr uint32_t kRetryMs = 20;

constexpr uint32_t kAppStarting = 1;
constexpr uint32_t kAppStopped = 2;

bool request_app() {
    const vesk::Record<Desktop> desktop{RECORD_DESKTOP, 0};
    return desktop && desktop_replace_current_app(desktop.get(), "kelmo", "timer");
}

void request_exit() {
    if (const vesk::Record<KelmoApp> app{RECORD_KELMO_APP, 0}; app) kelmo_request_exit(app.get());
}

} // namespace

AppPresenter::AppPresenter(vesk::EventLoop& loop, vesk::CallQueue& calls)
    : calls_{calls}, retry_timer_{loop, VeskEventLoopTimerTypeOnce, [this] { attempt(); }} {
    loop.on_custom_event([this](uint32_t events) { on_loader_events(events); });
    const vesk::Record<Loader> loader{"loader"};
    loader_events_ = vesk::subscribe<LoaderEvent>(
        loader_get_pubsub(loader.get()), [&loop](const LoaderEvent& event) {
            if (event.type == LoaderEventTypeApplicationBeforeLoad) {
                loop.raise(kAppStarting);
            } else if (event.type == LoaderEventTypeApplicationStopped) {
                loop.raise(kAppStopped);
            }
        });
}

void AppPresenter::start_app(const KelmoAppConfig& app_config, std::function<void()> on_shown) {
    if (!is_busy()) patience_ = vesk::Deadline{kPatienceMs};
    app_config_ = app_config;
    on_shown_ = std::move(on_shown);
    attempt();
}

void AppPresenter::exit_app() {
    if (is_busy() && (is_requested_ || is_starting_)) {
        // A request cannot be taken back, and the app that it starts would stay, empty.
        on_shown_ = request_exit;
        return;
    }
    on_shown_ = nullptr;
    request_exit();
}

// An app that stops may have left our question unanswered, so either event calls for a new one.
void AppPresenter::on_loader_events(uint32_t events) {
    if (events & kAppStarting) is_starting_ = std::exchange(is_requested_, false);
    patience_ = vesk::Deadline{kPatienceMs};
    attempt();
}

void AppPresenter::attempt() {
    if (!is_busy()) return;
    const uint32_t ticket = ++ticket_;
    if (const vesk::Record<KelmoApp> app{RECORD_KELMO_APP, 0}; app) {
        retry_timer_.stop();
        is_starting_ = false;
        kelmo_set_config(app.get(), &app_config_);
        // Through the queue, so that the answer stays ahead of the app's next command.
        kelmo_show_timer(app.get(),
                         [this, ticket] { calls_.post([this, ticket] { on_answer(ticket); }); });
        return;
    }
    if (!is_requested_ && patience_.expired()) is_requested_ = request_app();
    retry_timer_.start(kRetryMs);
}

void AppPresenter::on_answer(uint32_t ticket) {
    if (is_busy() && ticket == ticket_) std::exchange(on_shown_, nullptr)();
}
