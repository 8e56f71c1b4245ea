/*
 * Brings draw and delete requests from other threads onto one service thread, which decides who
 * may show elements and opens or closes the screen to match. A draw that passes the priority check
 * is drawn and answered at once; a refused one is parked in a single slot until a change of the
 * loader's priority, a timer or a newer refused draw settles it. The screen, its owner and the
 * parked draw have no lock of their own, so work from another thread has to go through `calls`.
 */
#include "applications/services/canvas/canvas.h"

#include "applications/services/canvas/canvas_screen.h"
#include "applications/services/loader/loader.h"

namespace {

constexpr uint32_t kQueueDepth = 8;

/// How long a refused draw waits for the foreground app's priority to drop.
constexpr uint32_t kDeferralMs = 1500;

struct Draw {
    std::string app_id;
    size_t priority;
    std::vector<CanvasElement> elements;
    CanvasDrawCallback callback;
};

// An element that stays for good counts as visible, since an empty optional differs from 0. A draw
// without elements counts as showing nothing.
bool canvas_srv_check_elements_visible(const Draw& draw) {
    return std::any_of(draw.elements.begin(), draw.elements.end(),
                       [](const auto& element) { return canvas_element_lifetime(element) != 0U; });
}

} // namespace

struct CanvasSrv {
    void request(Draw draw);
    CanvasResult canvas_srv_clear(const char* app_id, const std::vector<std::string>* element_ids);

    vesk::EventLoop loop;
    vesk::CallQueue calls{loop, kQueueDepth};

private:
    bool canvas_draw_rejected(const Draw& draw) const;
    CanvasResult canvas_srv_do_draw(const Draw& draw);
    void canvas_screen_open();
    void close_screen_if_empty();
    void canvas_loader_pubsub_callback(const LoaderEvent& event);
    void reevaluate_priority(size_t loader_priority);
    void canvas_deferred_try();
    void canvas_deferred_complete(CanvasResult result);

    vesk::Record<Loader> loader_{"loader"};
    vesk::Record<LowPower> low_power_{"low_power"};

    std::optional<CanvasScreen> screen_;
    std::string owner_; ///< of the screen, while there is one
    size_t owner_priority_ = 0;

    std::optional<Draw> deferred_;
    vesk::LoopTimer deferred_timer_{loop, VeskEventLoopTimerTypeOnce,
                                    [this] { canvas_deferred_complete(CanvasResultLowPriority); }};
    vesk::Subscription loader_subscription_ = vesk::subscribe<LoaderEvent>(
        loader_get_pubsub(loader_.get()),
        [this](const LoaderEvent& event) { canvas_loader_pubsub_callback(event); });
};

void CanvasSrv::request(Draw draw) {
    if (!canvas_draw_rejected(draw)) {
        draw.callback(canvas_srv_do_draw(draw));
        return;
    }
    // Answers the draw parked before, if there is one, so that its callback is not lost when the
    // slot is overwritten.
    canvas_deferred_complete(CanvasResultLowPriority);
    deferred_ = std::move(draw);
    deferred_timer_.start(kDeferralMs);
}

CanvasResult CanvasSrv::canvas_srv_clear(const char* app_id,
                                         const std::vector<std::string>* element_ids) {
    // With nothing on show, clearing everything has already succeeded, while a named id cannot
    // exist.
    if (!screen_) return element_ids ? CanvasResultNonexistentElementId : CanvasResultOk;
    if (app_id && owner_ != app_id) return CanvasResultWrongAppId;
    if (!element_ids) {
        screen_.reset();
        return CanvasResultOk;
    }
    const CanvasResult result = screen_->canvas_element_destroy_multi(*element_ids);
    close_screen_if_empty();
    return result;
}

bool CanvasSrv::canvas_draw_rejected(const Draw& draw) const {
    const size_t app_priority = loader_get_priority(loader_.get());
    if (!screen_) return draw.priority < app_priority;
    // With the app at 3 and the owner at 5, the owner may redraw at 5 but another app needs 6: a
    // tie keeps the present owner.
    const size_t current = std::max(app_priority, owner_priority_);
    return draw.app_id == owner_ ? draw.priority < current : draw.priority <= current;
}

CanvasResult CanvasSrv::canvas_srv_do_draw(const Draw& draw) {
    if (!screen_) {
        // Checked only without a screen. When one is open, an expired element still has work to
        // do, as it removes the shown element with its id.
        if (!canvas_srv_check_elements_visible(draw)) return CanvasResultEmptyScreen;
        canvas_screen_open();
    }
    if (draw.app_id != owner_) {
        screen_->remove_all();
        owner_ = draw.app_id;
    }
    owner_priority_ = draw.priority;

    const CanvasResult result = screen_->canvas_update_all(draw.elements);
    close_screen_if_empty();
    return result;
}

void CanvasSrv::canvas_screen_open() {
    // The GUI thread must not wait for this one, which may be waiting for the GUI lock.
    const auto request_exit = [this] { calls.post([this] { screen_.reset(); }, 0); };
    screen_.emplace(loop, low_power_.get(),
                    CanvasScreen::Callbacks{.element_expired = [this] { close_screen_if_empty(); },
                                            .exit_requested = request_exit});
}

void CanvasSrv::close_screen_if_empty() {
    // Needs an open screen. Both callers in this class have made sure of one, and the expiry
    // callback comes from the screen itself.
    if (screen_->empty()) screen_.reset();
}

// On the loader's thread, which must not wait for this one either.
void CanvasSrv::canvas_loader_pubsub_callback(const LoaderEvent& event) {
    if (event.type == LoaderEventTypePriorityChanged) {
        calls.post([this, priority = event.priority] { reevaluate_priority(priority); }, 0);
    }
}

void CanvasSrv::reevaluate_priority(size_t loader_priority) {
    // Only a strictly higher app closes the screen: an owner at 10 survives an app at 10, an owner
    // at 9 does not. Closing comes first, so that the parked draw is then measured against the app
    // alone.
    if (screen_ && owner_priority_ < loader_priority) screen_.reset();
    canvas_deferred_try();
}

void CanvasSrv::canvas_deferred_try() {
    if (deferred_ && !canvas_draw_rejected(*deferred_)) {
        canvas_deferred_complete(canvas_srv_do_draw(*deferred_));
    }
}

void CanvasSrv::canvas_deferred_complete(CanvasResult result) {
    deferred_timer_.stop();
    // Empties the slot before calling back, so that a later timer or priority change cannot answer
    // the same draw again.
    if (const std::optional<Draw> draw = std::exchange(deferred_, std::nullopt)) {
        draw->callback(result);
    }
}

int32_t canvas_service_start(void*) {
    CanvasSrv canvas;
    vesk_record_create(RECORD_CANVAS, &canvas);
    canvas.loop.run();
    return 0;
}

void canvas_show_elements_async(CanvasSrv* canvas, const char* app_id, size_t priority,
                                std::vector<CanvasElement> elements, CanvasDrawCallback callback) {
    vesk_check(canvas && app_id && callback);
    // `app_id` is copied into the draw's string before posting, so the caller's buffer need not
    // outlive this call.
    canvas->calls.post(
        [canvas, draw = Draw{app_id, priority, std::move(elements),
                             std::move(callback)}]() mutable { canvas->request(std::move(draw)); });
}

CanvasResult canvas_delete_elements(CanvasSrv* canvas, const char* app_id,
                                    const std::vector<std::string>* element_ids) {
    vesk_check(canvas);
    return canvas->calls.call([&] { return canvas->canvas_srv_clear(app_id, element_ids); });
}
