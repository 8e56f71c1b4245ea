#include "applications/services/front_display/front_display.h"

#include "applications/services/front_display/front_display_driver.h"
#include "applications/services/front_display/front_display_scan.h"
#include "applications/services/power/power.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/display.h"

#include <algorithm>
#include <array>

namespace {

constexpr char TAG[] = "FrontDisplaySrv";
constexpr uint32_t kQueueDepth = 8;
constexpr uint32_t kPowerSettleMs = 50;
constexpr uint32_t kLastStartFrameMs = 5;
constexpr uint32_t kFadeTickMs = 16;
constexpr int kFadeSteps = 12;

/// What interrupts and the power service report. As bits they cannot meet a full queue.
enum Event : uint32_t { kDrawEnd = 1, kPowerFell = 2, kPowerRose = 4, kBatteryReady = 8 };

using Frame = std::array<uint8_t, kFrontDisplayFrameSize>;

constexpr Frame kBlackFrame{};

} // namespace

struct FrontDisplaySrv {
    FrontDisplaySrv() {
        loop.on_custom_event([this](uint32_t events) { handle_events(events); });
        front_display_power_pin_init();
        power_subscription = vesk::subscribe<PowerEvent>(
            power_get_pubsub(power.get()), [this](const PowerEvent& event) {
                if (event.type == PowerEventBatteryPresent) loop.raise(kBatteryReady);
            });
        if (power_is_battery_ready(power.get())) {
            front_display_start();
            power_subscription.reset();
        }
    }

    /// Queues `change`, and a transfer after it if one is needed.
    template <class Change>
    void post(Change change) {
        vesk_check(calls.post([this, change] {
            change();
            send_if_needed();
        }));
    }

    void draw(const uint8_t* frame) {
        if (is_blanked) return;
        std::copy_n(frame, last_frame.size(), last_frame.begin());
        need_update = true;
        send_if_needed();
    }

    void set_brightness(uint8_t brightness) {
        brightness_override = brightness;
        show_brightness(front_display_get_brightness());
    }

    void front_display_handle_set_blanked(bool blanked) {
        // A fade that is under way turns round by itself.
        if (std::exchange(is_blanked, blanked) == blanked || transition_timer.running()) return;
        brightness_current = blanked ? brightness_override : 0;
        transition_timer.start(kFadeTickMs);
    }

    void sleep() {
        if (!enabled) return;
        front_display_scan_output_enable(false);
        power_off_pending = true;
        need_update = true;
    }

    void wake() {
        vesk_hal_display_power_enable();
        // If the power never fell, no edge will come to restart the matrix.
        if (std::exchange(power_off_pending, false) && enabled) {
            front_display_scan_output_enable(true);
            need_update = true;
        }
    }

    vesk::EventLoop loop;
    vesk::CallQueue calls{loop, kQueueDepth};

private:
    static void front_display_power_irq_callback(void* context) {
        static_cast<FrontDisplaySrv*>(context)->loop.raise(
            vesk_hal_display_power_pin_read() ? kPowerRose : kPowerFell);
    }

    static void front_display_update_done_callback(void* context) {
        static_cast<FrontDisplaySrv*>(context)->loop.raise(kDrawEnd);
    }

    void front_display_power_pin_init() {
        vesk_hal_display_power_pin_init();
        vesk_hal_display_power_enable();
        vesk_hal_display_power_pin_attach_callback(front_display_power_irq_callback, this);
        vesk_delay_ms(kPowerSettleMs);
    }

    static void front_display_power_reset() {
        vesk_hal_display_power_pin_interrupt_disable();
        vesk_hal_display_power_disable();
        vesk_delay_ms(kPowerSettleMs);
        vesk_hal_display_power_enable();
        vesk_delay_ms(kPowerSettleMs);
        vesk_hal_display_power_pin_interrupt_enable();
    }

    void front_display_start() {
        front_display_scan_init();
        front_display_driver_init(front_display_get_brightness());
        front_display_driver_set_update_callback(front_display_update_done_callback, this);
        front_display_scan_start();
        front_display_driver_start();
        vesk_delay_ms(kLastStartFrameMs);
        enabled = true;
    }

    void front_display_stop() {
        front_display_scan_deinit();
        front_display_driver_deinit();
        enabled = send_in_progress = power_off_pending = false;
    }

    void handle_events(uint32_t events) {
        if (events & kDrawEnd) {
            send_in_progress = false;
            if (std::exchange(power_off_pending, false)) vesk_hal_display_power_disable();
        }
        // However short the dip was, the chips have lost their configuration.
        if ((events & kPowerFell) && enabled) front_display_stop();
        if (events & kBatteryReady) power_subscription.reset();

        const bool waiting_for_battery = static_cast<bool>(power_subscription);
        const bool wanted = (events & kBatteryReady) ||
                            ((events & kPowerRose) && vesk_hal_display_power_pin_read());
        if (wanted && !enabled && !waiting_for_battery) {
            front_display_power_reset();
            front_display_start();
            need_update = true;
        }
        send_if_needed();
    }

    void send_if_needed() {
        if (!enabled || send_in_progress || !std::exchange(need_update, false)) return;
        send_in_progress = true;
        // The last frame is kept, so that a picture that stands still is back after the sleep.
        front_display_driver_send_frame((power_off_pending ? kBlackFrame : last_frame).data());
    }

    uint8_t front_display_get_brightness() const {
        return is_blanked ? brightness_current : brightness_override;
    }

    void show_brightness(uint8_t brightness) {
        front_display_driver_set_brightness(brightness);
        need_update = true;
    }

    void fade() {
        if (is_blanked ? brightness_current == 0 : brightness_current == brightness_override) {
            transition_timer.stop();
            return;
        }
        const int step = std::max(brightness_override / kFadeSteps, 1);
        brightness_current = static_cast<uint8_t>(
            is_blanked ? std::max(brightness_current - step, 0)
                       : std::min<int>(brightness_current + step, brightness_override));
        show_brightness(brightness_current);
        send_if_needed();
    }

    vesk::Record<Power> power{"power"};
    vesk::LoopTimer transition_timer{loop, VeskEventLoopTimerTypePeriodic, [this] { fade(); }};
    vesk::Subscription power_subscription; ///< Only while waiting for the battery.
    Frame last_frame{};
    uint8_t brightness_override = 100;
    uint8_t brightness_current = 0; ///< During a fade.
    bool enabled = false;
    bool send_in_progress = false;
    bool need_update = false;
    bool is_blanked = false;
    bool power_off_pending = false; ///< For when the running transfer ends.
};

int32_t front_display_srv(void*) {
    const auto display = std::make_unique<FrontDisplaySrv>();
    vesk_record_create(RECORD_FRONT_DISPLAY, display.get());
    VESK_LOG_I(TAG, "Front Display Service started");
    display->loop.run();
    return 0;
}

void front_display_draw(FrontDisplaySrv* display, const uint8_t* frame) {
    vesk_check(display && frame);
    display->calls.call([&] { display->draw(frame); });
}

void front_display_set_brightness(FrontDisplaySrv* display, FrontDisplayBrightness brightness) {
    vesk_check(display);
    display->post([=] { display->set_brightness(brightness.val); });
}

void front_display_set_blanked(FrontDisplaySrv* display, bool blanked) {
    vesk_check(display);
    display->post([=] { display->front_display_handle_set_blanked(blanked); });
}

void front_display_sleep_mode(FrontDisplaySrv* display, bool sleep) {
    vesk_check(display);
    display->post([=] { sleep ? display->sleep() : display->wake(); });
}
