#include "applications/services/desktop/desktop.h"

#include "applications/services/desktop/desktop_overlay.h"
#include "applications/services/input/input.h"
#include "applications/services/loader/loader.h"
#include "lib/vesk/vesk.h"

#include <atomic>

namespace {

constexpr char TAG[] = "Desktop";

constexpr const char* kStartupApp = "Power On";
constexpr const char* kMessageApp = "message";

/// How long the switch must rest, so that the positions on the way start nothing.
constexpr uint32_t kSwitchSettleMs = 100;
constexpr uint32_t kPositionQueueDepth = 8;
constexpr uint32_t kStartQueueDepth = 3;
constexpr int kStopAttempts = 2;
constexpr uint32_t kAppStoppedEvent = 1;
constexpr uint32_t kUnpinnedEvent = 2;

struct DesktopDefaultApp {
    const char* name;
    const char* args;
};

constexpr DesktopDefaultApp desktop_default_apps[InputSwitchPositionMAX] = {
    {"kelmo", ""}, {"kelmo", "custom"}, {"soft_off", ""}, {"apps_menu", ""}, {"settings_menu", ""},
};

struct DesktopStartRequest {
    std::string name;
    std::string args;
    bool is_default; ///< made from the switch position
};

} // namespace

struct Desktop {
    Desktop();

    bool desktop_enqueue_start_request(DesktopStartRequest request);
    void set_pinned(bool pin);

    vesk::EventLoop loop;

private:
    void desktop_input_queue_callback(InputSwitchPosition position);
    void take_switch_position();
    void on_switch_settled();
    void desktop_app_queue_callback();
    void on_app_stopped();

    std::string running_app() const;
    bool follows_switch() const;
    std::optional<DesktopStartRequest> default_request() const;
    bool begin_switch();
    void change_app();
    void replace_app();
    void desktop_start_current_app();
    void report_failure(const DesktopStartRequest& request, const std::string& error);

    vesk::Record<Loader> loader_{"loader"};
    vesk::Record<Input> input_{"input"};
    vesk::Record<Gui> gui_{RECORD_GUI};
    DesktopOverlay overlay_ = desktop_overlay_alloc(gui_.get());

    std::optional<DesktopStartRequest> current_request_;
    InputSwitchPosition switch_pos_ = InputSwitchPositionMAX;
    DesktopOverlayTransitionType switch_direction_ = DesktopOverlayTransitionTypeUp;
    /// Set by any thread, read by the input service's.
    std::atomic<bool> pin_current_app_ = false;

    vesk::Inbox<InputSwitchPosition> input_queue_{
        loop, kPositionQueueDepth,
        [this](InputSwitchPosition position) { desktop_input_queue_callback(position); }};
    vesk::Queue<DesktopStartRequest*> start_queue_{kStartQueueDepth}; ///< owns what it holds
    vesk::LoopTimer switch_timer_{loop, VeskEventLoopTimerTypeOnce,
                                  [this] { on_switch_settled(); }};
    vesk::LoopTimer start_timer_{loop, VeskEventLoopTimerTypeOnce, [this] { replace_app(); }};

    vesk::Subscription start_requests_ = loop.watch(start_queue_.handle(), VeskEventLoopEventIn,
                                                    [this] { desktop_app_queue_callback(); });
    vesk::Subscription loader_events_;
    vesk::Subscription switch_positions_;
};

Desktop::Desktop() {
    loop.on_custom_event([this](uint32_t events) {
        // A pinned app unpins as it ends, so its successor must follow the switch as it is now.
        if (events & kUnpinnedEvent) take_switch_position();
        if (events & kAppStoppedEvent) on_app_stopped();
    });
    loader_events_ = vesk::subscribe<LoaderEvent>(
        loader_get_pubsub(loader_.get()), [this](const LoaderEvent& event) {
            if (event.type == LoaderEventTypeApplicationStopped) loop.raise(kAppStoppedEvent);
        });

    if (loader_start(loader_.get(), kStartupApp, nullptr, nullptr) != LoaderStatusOk) {
        VESK_LOG_E(TAG, "Failed to run startup app '%s'", kStartupApp);
    }

    switch_positions_ = vesk::observe<InputSwitchPosition>(input_get_switch_pos(input_.get()),
                                                           [this](InputSwitchPosition position) {
                                                               if (!pin_current_app_) {
                                                                   input_queue_.put(position);
                                                               }
                                                           });
}

void Desktop::set_pinned(bool pin) {
    if (pin_current_app_.exchange(pin) && !pin) loop.raise(kUnpinnedEvent);
}

bool Desktop::desktop_enqueue_start_request(DesktopStartRequest request) {
    auto queued = std::make_unique<DesktopStartRequest>(std::move(request));
    if (!start_queue_.put(queued.get(), 0)) {
        VESK_LOG_W(TAG, "Dropping request for app '%s': queue full", queued->name.c_str());
        return false;
    }
    queued.release();
    return true;
}

void Desktop::desktop_input_queue_callback(InputSwitchPosition position) {
    if (position == switch_pos_) return;
    if (follows_switch()) {
        switch_direction_ = switch_pos_ < position ? DesktopOverlayTransitionTypeDown
                                                   : DesktopOverlayTransitionTypeUp;
        begin_switch();
        switch_timer_.start(kSwitchSettleMs);
    }
    switch_pos_ = position;
}

/// Moves made while pinned start nothing: the pinned app stays in front until it ends, and then
/// the app of the position that the switch has by then follows it.
void Desktop::take_switch_position() {
    const auto position = vesk::value_of<InputSwitchPosition>(input_get_switch_pos(input_.get()));
    if (position == switch_pos_ || position == InputSwitchPositionMAX) return;
    if (switch_pos_ != InputSwitchPositionMAX) {
        switch_direction_ = switch_pos_ < position ? DesktopOverlayTransitionTypeDown
                                                   : DesktopOverlayTransitionTypeUp;
    }
    switch_pos_ = position;
}

void Desktop::on_switch_settled() {
    if (auto request = default_request()) desktop_enqueue_start_request(std::move(*request));
}

// A request by name outranks one from the switch; among equals the newest wins.
void Desktop::desktop_app_queue_callback() {
    while (const auto queued = start_queue_.get(0)) {
        const std::unique_ptr<DesktopStartRequest> request{*queued};
        if (!current_request_ || current_request_->is_default || !request->is_default) {
            current_request_ = std::move(*request);
        }
    }
    change_app();
}

void Desktop::on_app_stopped() {
    // If an app ended just as it was to be replaced, its successor is running by now.
    if (running_app().empty()) change_app();
}

/// Empty when none is running.
std::string Desktop::running_app() const {
    std::string name;
    loader_get_application_name(loader_.get(), &name);
    return name;
}

/// The first report of the switch is no move, so it leaves alone an app that was asked for by name.
bool Desktop::follows_switch() const {
    if (switch_pos_ != InputSwitchPositionMAX) return true;
    const std::string app = running_app();
    return app == kStartupApp || (app.empty() && !current_request_);
}

std::optional<DesktopStartRequest> Desktop::default_request() const {
    if (switch_pos_ == InputSwitchPositionMAX) return std::nullopt;
    const DesktopDefaultApp& app = desktop_default_apps[switch_pos_];
    return DesktopStartRequest{app.name, app.args, true};
}

/// Starts the fade and warns the app. False when a switch is under way already, and for the
/// start-up app, which is never faded out because it may take its time to end.
bool Desktop::begin_switch() {
    if (overlay_.show_requested || running_app() == kStartupApp) return false;
    VESK_LOG_D(TAG, "Switch interaction started");
    desktop_overlay_show(&overlay_);
    loader_send_signal(loader_.get(), VeskSignalAboutToExit, nullptr);
    return true;
}

void Desktop::change_app() {
    if (begin_switch()) {
        start_timer_.start(DesktopOverlay::kFadeMs);
    } else {
        replace_app();
    }
}

void Desktop::replace_app() {
    for (int attempt = 0; attempt < kStopAttempts; ++attempt) {
        switch (loader_stop(loader_.get())) {
        case LoaderStatusOk: return; // the loader will tell when the app has ended
        case LoaderStatusErrorAppNotRunning: desktop_start_current_app(); return;
        case LoaderStatusErrorNoSignalHandler:
            VESK_LOG_W(TAG, "no signal handler installed");
            break;
        default: vesk_crash("Unexpected loader status");
        }
    }
}

void Desktop::desktop_start_current_app() {
    start_timer_.stop();
    const auto request = current_request_ ? std::exchange(current_request_, {}) : default_request();
    if (!request) {
        return; // the first position or a request will come
    }

    const char* name = request->name.c_str();
    const char* args = request->args.empty() ? nullptr : request->args.c_str();
    if (args) {
        VESK_LOG_D(TAG, "Starting application '%s' with args '%s'", name, args);
    } else {
        VESK_LOG_D(TAG, "Starting application '%s' with no args", name);
    }

    if (std::string error; loader_start(loader_.get(), name, args, &error) != LoaderStatusOk) {
        report_failure(*request, error);
        return;
    }
    VESK_LOG_D(TAG, "Switch interaction finished");
    desktop_overlay_hide(&overlay_, switch_pos_ == InputSwitchPositionOff
                                        ? DesktopOverlayTransitionTypeNone
                                        : switch_direction_);
}

void Desktop::report_failure(const DesktopStartRequest& request, const std::string& error) {
    if (request.name != kMessageApp) {
        VESK_LOG_D(TAG, "Error starting app: %s", error.c_str());
        desktop_enqueue_start_request({kMessageApp, error, false});
        return;
    }
    // Asking again would only spin. What lies above the apps must not stay hidden meanwhile.
    VESK_LOG_E(TAG, "Error starting app: %s", error.c_str());
    desktop_overlay_hide(&overlay_, DesktopOverlayTransitionTypeNone);
}

int32_t desktop_srv(void*) {
    Desktop desktop;
    vesk_record_create(RECORD_DESKTOP, &desktop);
    desktop.loop.run();
    return 0;
}

bool desktop_replace_current_app(Desktop* desktop, const char* name, const char* args) {
    vesk_check(desktop && name);
    return desktop->desktop_enqueue_start_request({name, args ? args : "", false});
}

void desktop_pin_current_app(Desktop* desktop, bool pin) {
    vesk_check(desktop);
    desktop->set_pinned(pin);
}
