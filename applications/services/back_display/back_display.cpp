#include "applications/services/back_display/back_display.h"

#include "lib/drivers/ssd1320.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/resources.h"

#include <array>
#include <bit>

namespace {

enum Event : uint32_t {
    kFramePacked = 1,
    kFrameSignal = 2,
    kContrastChanged = 4,
    kGammaChanged = 8,
    kSleepChanged = 16,
};

using Frame = std::array<uint8_t, kSsd1320FrameSize>;

void buffer_l8_to_l4(Frame& dst_l4, const uint8_t* __restrict src_l8) {
    for (size_t i = 0; i < dst_l4.size(); ++i) {
        dst_l4[i] = static_cast<uint8_t>((src_l8[2 * i + 1] & 0xF0) | src_l8[2 * i] >> 4);
    }
}

} // namespace

struct BackDisplaySrv {
    BackDisplaySrv() {
        loop.on_custom_event([this](uint32_t events) { back_display_event_callback(events); });
        ssd1320_init();
        ssd1320_set_contrast(sensor_contrast);
        vesk_hal_gpio_init_simple(&gpio_back_display_fr, GpioModeInterruptRise);
        vesk_hal_gpio_add_int_callback(&gpio_back_display_fr, back_display_tearing_callback, this);
    }

    static void back_display_tearing_callback(void* context) {
        vesk_check(context);
        static_cast<BackDisplaySrv*>(context)->loop.raise(kFrameSignal);
    }

    void back_display_event_callback(uint32_t events) {
        if (events & kFramePacked) take_fresh_frame();
        if ((events & kFrameSignal) && std::exchange(dirty, false)) {
            ssd1320_draw(send_buffer->data());
        }
        if (events & (kContrastChanged | kGammaChanged | kSleepChanged)) apply_properties(events);
    }

    void take_fresh_frame() {
        // The event is raised after the packing, so it may tell of a frame that was taken already.
        const vesk::Lock lock{buffers_mutex};
        if (!std::exchange(fresh, false)) return;
        std::swap(send_buffer, draw_buffer);
        dirty = true;
    }

    void apply_properties(uint32_t events) const {
        const vesk::Lock lock{property_mutex};
        if (events & kContrastChanged) ssd1320_set_contrast(sensor_contrast);
        if (events & kGammaChanged) ssd1320_set_grayscale_table(&gamma_table);
        if (events & kSleepChanged) ssd1320_sleep_mode(sleep_holders != 0);
    }

    template <class Change>
    void change_property(Event event, Change change) {
        const vesk::Lock lock{property_mutex};
        change();
        loop.raise(event);
    }

    vesk::EventLoop loop;
    std::array<Frame, 2> data{};
    bool dirty = false; ///< `send_buffer` has not reached the panel yet.

    vesk::Mutex buffers_mutex;
    Frame* send_buffer = &data[0];
    Frame* draw_buffer = &data[1];
    bool fresh = false; ///< `draw_buffer` is newer than `send_buffer`.

    vesk::Mutex property_mutex;
    SSD1320GrayscaleTable gamma_table{};
    uint8_t sensor_contrast = 25;
    size_t sleep_holders = 0;
};

int32_t back_display_srv(void*) {
    const auto display = std::make_unique<BackDisplaySrv>();
    vesk_thread_set_current_priority(VeskThreadPriorityHigh);
    vesk_record_create(RECORD_BACK_DISPLAY, display.get());
    display->loop.run();
    return 0;
}

void back_display_draw(BackDisplaySrv* display, const uint8_t* data) {
    vesk_check(display && data);
    {
        const vesk::Lock lock{display->buffers_mutex};
        buffer_l8_to_l4(*display->draw_buffer, data);
        display->fresh = true;
    }
    display->loop.raise(kFramePacked);
}

void back_display_set_contrast(BackDisplaySrv* display, BackDisplayContrast contrast) {
    vesk_check(display);
    display->change_property(kContrastChanged, [&] { display->sensor_contrast = contrast.val; });
}

void back_display_set_gamma_table(BackDisplaySrv* display, const BackDisplayGammaTable* table) {
    vesk_check(display && table);
    display->change_property(kGammaChanged, [&] {
        display->gamma_table = std::bit_cast<SSD1320GrayscaleTable>(*table);
    });
}

void back_display_sleep_mode(BackDisplaySrv* display, bool sleep) {
    vesk_check(display);
    display->change_property(kSleepChanged, [&] {
        if (sleep) {
            ++display->sleep_holders;
        } else if (display->sleep_holders != 0) {
            --display->sleep_holders;
        }
    });
}
