/// The running GUI for firmware unit tests, with hands and eyes. The test must link `gui_modules`.
#pragma once

#include <ostream>

#include "applications/services/back_display/back_display.h"
#include "applications/services/font_registry/font_registry.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/gui/modules/widget_ptr.h"
#include "applications/services/input/input.h"
#include "applications/services/power/power.h"
#include "applications/services/sysctl/sysctl.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"
#include "tests/support/link.h"

namespace test {

using Texts = std::vector<std::string>;

/// Lets the input be handled and the displays be drawn.
inline void settle() {
    vesk_delay_ms(60);
}

/// Starts the GUI service and all that it waits for.
inline Gui* start_gui() {
    if (!vesk_record_exists(RECORD_GUI)) {
        start_storage();
        start_link();
        start_service(power_srv_app, "power_srv");
        start_service(input_srv, "input");
        start_service(back_display_srv, "back_display");
        start_service(front_display_srv, "front_display");
        start_service(gui_srv, "gui");
        sysctl_on_system_start();
        font_registry_startup();
    }
    return vesk::Record<Gui>{RECORD_GUI}.get();
}

inline Widget* root(GuiDisplayId display, GuiLayerId layer = GuiLayerIdMain) {
    return gui_get_root(start_gui(), layer, display);
}

/// A short press, whose effect is not waited for.
inline void tap(InputKey key) {
    input_key_toggle(vesk::Record<Input>{"input"}.get(), key);
    vesk_delay_ms(1);
}

/// Short presses, one after the other.
inline void press(std::initializer_list<InputKey> keys) {
    for (const InputKey key : keys) {
        tap(key);
        settle();
    }
}

/// 0xRRGGBB of the frame drawn last; on the back display, the grey level.
inline uint32_t pixel(GuiDisplayId display, int x, int y) {
    const GuiLock lock;
    const uint8_t* bytes = root(display)->display().frame().pixel(x, y);
    return display == GuiDisplayIdBack ? bytes[0] : bytes[0] | bytes[1] << 8 | bytes[2] << 16;
}

/// The smallest area around all that is not black; empty on a dark display.
inline gfx::Area lit_area(GuiDisplayId display) {
    const GuiLock lock;
    const gfx::Bitmap frame = root(display)->display().frame();
    gfx::Area lit;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* bytes = frame.pixel(x, y);
            if (std::any_of(bytes, bytes + gfx::bytes_per_pixel(frame.format), std::identity{})) {
                lit = lit.joined({x, y, x, y});
            }
        }
    }
    return lit;
}

/// The texts in and under `object` that are neither hidden nor empty, in the order of the tree.
inline Texts texts(const gfx::Object* object) {
    const GuiLock lock;
    if (!object->visible()) return {};
    Texts found;
    if (object->is_a(gfx::label_class)) {
        const std::string& text = static_cast<const gfx::Label*>(object)->text();
        if (!text.empty()) found.push_back(text);
    }
    for (const gfx::Object* child : object->children()) {
        for (std::string& text : texts(child)) found.push_back(std::move(text));
    }
    return found;
}

} // namespace test

namespace gfx {

inline void PrintTo(const Area& area, std::ostream* out) {
    *out << '(' << area.x1 << ", " << area.y1 << ") to (" << area.x2 << ", " << area.y2 << ')';
}

} // namespace gfx
