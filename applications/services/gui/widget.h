/// The base of every GUI element: a `gfx::Object` with key input, a style hook for each display and
/// a scrollbar that fades. Everything here needs the GUI lock.
///
///     struct Dial : Widget {
///         explicit Dial(Widget* parent);
///         bool handle_input(const InputEvent* event);
///     };
///     constexpr WidgetClassData dial_class_data{.input_callback =
///     widget_hook<&Dial::handle_input>}; const gfx::Class dial_lvgl_class{
///         .name = "widget-dial", .base = &widget_lvgl_class, .user_data = &dial_class_data};
///
///     Dial::Dial(Widget* parent) : Widget{parent, dial_lvgl_class} {}
///     Dial* dial_alloc(Widget* parent) { return gfx::create<Dial>(parent); }
#pragma once

#include "applications/services/gui/gui.h"
#include "lib/gfx/gfx.h"
#include "lib/toolbox/color.h"

enum Align : uint8_t {
    AlignDefault,
    AlignTopLeft,
    AlignTopMid,
    AlignTopRight,
    AlignBottomLeft,
    AlignBottomMid,
    AlignBottomRight,
    AlignLeftMid,
    AlignRightMid,
    AlignCenter,
    AlignMax,
};

enum AlignBitmask : uint8_t {
    AlignBitmaskLeft = 1,
    AlignBitmaskHorCenter = 2,
    AlignBitmaskRight = 4,
    AlignBitmaskTop = 8,
    AlignBitmaskVerCenter = 16,
    AlignBitmaskBottom = 32,
};

enum WidgetBlendMode : uint8_t {
    WidgetBlendModeNormal,
    WidgetBlendModeAdditive,
    WidgetBlendModeSubtractive,
    WidgetBlendModeMultiply,
    WidgetBlendModeDifference,
    WidgetBlendModesCount,
};

/// Answers true when it has consumed the event.
using WidgetInputCallback = bool (*)(Widget* widget, const InputEvent* event);
using WidgetStyleCallback = void (*)(Widget* widget);
/// Answers false to have the default thumb drawn.
using WidgetDrawScrollbarThumbCallback = bool (*)(Widget* widget, const gfx::Painter& painter,
                                                  const gfx::Area& track);

/// The `user_data` of a widget class. Only the thumb painter passes on to derived classes.
struct WidgetClassData {
    WidgetInputCallback input_callback = nullptr;
    std::array<WidgetStyleCallback, GuiDisplayIdMax> style_callbacks{};
    WidgetDrawScrollbarThumbCallback draw_scrollbar_thumb = nullptr;
};

/// 100 % x 100 %. A derived class states its own size, or is as large as its content.
extern const gfx::Class widget_lvgl_class;

struct Widget : gfx::Object {
    explicit Widget(gfx::Object* parent, const gfx::Class& kind = widget_lvgl_class)
        : Object{parent, kind} {}
    Widget(gfx::Display& display, gfx::Root root) : Object{display, root} {}

    bool is_scrollbar_enabled = false;

protected:
    /// Runs the scrollbar, so an override passes every event on.
    void on_event(gfx::Event& event) override;
};

template <auto Method>
struct WidgetHook;

template <typename Derived, typename Result, typename... Arguments,
          Result (Derived::*Method)(Arguments...)>
struct WidgetHook<Method> {
    static Result call(Widget* widget, Arguments... arguments) {
        return (static_cast<Derived*>(widget)->*Method)(arguments...);
    }
};

/// A member function as a callback of `WidgetClassData`.
template <auto Method>
inline constexpr auto widget_hook = &WidgetHook<Method>::call;

/// Drops the alpha byte.
constexpr gfx::Rgb to_rgb(Color color) {
    return {color.b, color.g, color.r};
}

/// Null when `object` is not a widget.
Widget* widget_cast(gfx::Object* object);

Widget* widget_alloc(Widget* parent);
/// With its children.
void widget_free(Widget* widget);

/// Offers `event` to the widget's class, then to its children, then to its scrollbar.
bool widget_input(Widget* widget, const InputEvent* event);
/// Offers `event` to every child that is a widget, even after one has consumed it.
bool widget_input_children(Widget* parent, const InputEvent* event);
/// Runs the style hook of the widget's class; the GUI service does so for each new widget.
void widget_style(Widget* widget, GuiDisplayId display_id);

void widget_set_visible(Widget* widget, bool visible);
bool widget_is_visible(const Widget* widget);
void widget_set_ignore_layout(Widget* widget, bool ignore);

void widget_set_width(Widget* widget, int32_t width);
void widget_set_height(Widget* widget, int32_t height);
void widget_set_size(Widget* widget, int32_t width, int32_t height);
/// Both bring the layout up to date first.
int32_t widget_get_width(Widget* widget);
int32_t widget_get_height(Widget* widget);
void widget_set_max_size(Widget* widget, int32_t width, int32_t height);
int32_t widget_get_max_width(const Widget* widget);
int32_t widget_get_max_height(const Widget* widget);
void widget_set_size_content(Widget* widget);
void widget_set_width_content(Widget* widget);
void widget_set_height_content(Widget* widget);

void widget_set_pos_x(Widget* widget, int32_t x);
void widget_set_pos_y(Widget* widget, int32_t y);
void widget_set_pos(Widget* widget, int32_t x, int32_t y);
void widget_set_align(Widget* widget, Align align);
AlignBitmask widget_align_to_bitmask(Align align);
void widget_move_to_foreground(Widget* widget);
void widget_move_to_background(Widget* widget);

/// The alpha byte becomes the background's opacity.
void widget_set_background_color(Widget* widget, Color color);
void widget_set_opacity(Widget* widget, uint8_t opacity);
void widget_set_padding(Widget* widget, int32_t left, int32_t right, int32_t top, int32_t bottom);
void widget_set_margin(Widget* widget, int32_t left, int32_t right, int32_t top, int32_t bottom);
void widget_set_blend_mode(Widget* widget, WidgetBlendMode mode);

/// Also lets Up and Down scroll the widget. The bar stays hidden until the next scroll.
void widget_set_scrollbar_enabled(Widget* widget, bool enabled);

/// Times the label's scrolling for its present text and font; the delays stay as they are.
void lv_label_ext_set_anim_speed(gfx::Label* label, uint32_t px_per_min);
/// Limits the label's height to that many lines of its present font.
void lv_label_ext_set_max_lines(gfx::Label* label, uint32_t lines);
