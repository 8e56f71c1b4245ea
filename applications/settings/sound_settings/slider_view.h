/// A value that Up and Down step, shown as a bar, a number and an icon. Needs the GUI lock.
#pragma once

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/widget.h"

/// Runs on the GUI thread, under its lock, after every step, even one that the range has stopped.
using SliderViewCallback = std::function<void(int32_t value)>;

struct SliderViewLevelImage {
    int32_t level;
    std::string path;
};

/// From 0 to 100 in steps of 1 at first.
struct SliderView : Widget {
    explicit SliderView(gfx::Object* parent);

    gfx::Bar* const bar = gfx::create<gfx::Bar>(this);
    gfx::Object* const text_container = gfx::create<gfx::Object>(this);
    gfx::Label* const left_arrow_label = gfx::create<gfx::Label>(text_container);
    gfx::Label* const value_label = gfx::create<gfx::Label>(text_container);
    gfx::Label* const right_arrow_label = gfx::create<gfx::Label>(text_container);
    gfx::Image* const image = gfx::create<gfx::Image>(this);
    LoadedFont font_text;

    std::vector<SliderViewLevelImage> level_images;
    std::string active_image_path;
    std::string suffix;
    int32_t min_value = 0;
    int32_t max_value = 100;
    int32_t step = 1;
    int32_t value = 0;
    SliderViewCallback callback;
};

SliderView* slider_view_alloc(Widget* parent);

void slider_view_set_range(SliderView* view, int32_t min, int32_t max);
void slider_view_set_step(SliderView* view, int32_t step);
/// Clamps. The callback is not called.
void slider_view_set_value(SliderView* view, int32_t value);
void slider_view_set_suffix(SliderView* view, std::string_view suffix);
/// The first image added whose level the value reaches is shown, so add the highest first.
void slider_view_add_level_image(SliderView* view, int32_t level, const char* path);
void slider_view_set_bar_gradient(SliderView* view, gfx::Rgb from, gfx::Rgb to);
void slider_view_set_callback(SliderView* view, SliderViewCallback callback);
