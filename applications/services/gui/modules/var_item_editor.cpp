/*
 * Shows one value of a range as text between two arrows and keeps it on the range's steps. The
 * constructor stops on an unsound range, set_value moves the value, and var_item_editor_update
 * redraws the arrows, the text and its scrolling from the current range, value and edited state.
 * Code that writes `range` or `value` directly has to call the update itself.
 */
#include "applications/services/gui/modules/var_item_editor.h"

#include "applications/services/gui/modules/classes.h"
#include "applications/services/gui/modules/var_item_list.h"
#include "lib/vesk/vesk.h"

#include <cinttypes>

namespace {

constexpr gfx::Class var_item_editor_lvgl_class{.name = "var-item-editor",
                                                .base = &gfx::object_class};
constexpr gfx::Class var_item_arrow_lvgl_class = text_class("var-item-arrow");

// The order matters, since the remainder needs a non-zero step. From 0 to 10, a step of 5 passes
// and a step of 4 leaves 2, which is fatal. The difference is taken in 64 bits because max - min
// can exceed an int32_t.
void check_range(const VarItemRange& range) {
    if (range.min > range.max) vesk_crash("Range error: min > max");
    if (range.step == 0) vesk_crash("Step error: step must be non-zero");
    if ((int64_t{range.max} - range.min) % range.step != 0) {
        vesk_crash("Step error: range must be evenly divisible");
    }
}

// 45 reads "45 m", 120 reads "2 h" and 125 reads "2:05".
std::string format_minutes(int32_t total) {
    const int32_t hours = total / 60;
    const int32_t minutes = total % 60;
    if (hours == 0) return vesk::format("%" PRId32 " m", minutes);
    return minutes == 0 ? vesk::format("%" PRId32 " h", hours)
                        : vesk::format("%" PRId32 ":%02" PRId32, hours, minutes);
}

std::string format_value(const VarItemRange& range, int32_t value) {
    if ((value == range.min && (range.flags & VarItemFlagMinIsInf)) ||
        (value == range.max && (range.flags & VarItemFlagMaxIsInf))) {
        return "∞";
    }
    const std::string suffix = range.suffix.empty() ? "" : " " + range.suffix;
    switch (range.type) {
    case VarItemTypeTimebox: return format_minutes(value);
    case VarItemTypeSelector: return range.choices[static_cast<size_t>(value)] + suffix;
    case VarItemTypeSwitch: return value != 0 ? "On" : "Off";
    default: return vesk::format("%" PRId32, value) + suffix;
    }
}

} // namespace

VarItemEditor::VarItemEditor(gfx::Object* parent, VarItemRange values)
    : Object{parent, var_item_editor_lvgl_class},
      arrow_left{create_text(this, "‹", var_item_arrow_lvgl_class)}, text{gfx::create<gfx::Label>(
                                                                         this)},
      arrow_right{create_text(this, "›", var_item_arrow_lvgl_class)}, range{std::move(values)} {
    // Checks the member, because `values` has already been moved from.
    check_range(range);
    set_flex_flow(gfx::FlexFlow::Row).set(gfx::prop::flex_cross_place, gfx::FlexAlign::Center);
    set_flag(gfx::Flag::Scrollable, false);
    lv_label_ext_set_max_lines(text, 1);
    var_item_editor_update();
}

bool VarItemEditor::set_value(int64_t wanted) {
    const int64_t clamped = std::clamp<int64_t>(wanted, range.min, range.max);
    // With min 10 and step 5, a wanted 23 is 13 above min, 3 of it over a step, and becomes 20.
    // Max is itself on a step, so a value clamped to max stays there.
    const auto snapped = static_cast<int32_t>(clamped - (clamped - range.min) % range.step);
    if (snapped == value) return false;
    value = snapped;
    var_item_editor_update();
    return true;
}

void VarItemEditor::var_item_editor_set_edited(bool edited) {
    // The state comes first, because the update reads it to choose between scrolling and dots.
    set_state(gfx::State::Edited, edited);
    var_item_editor_update();
}

void VarItemEditor::var_item_editor_update() {
    arrow_left->set_state(gfx::State::Disabled, value == range.min);
    arrow_right->set_state(gfx::State::Disabled, value == range.max);
    text->set_text(format_value(range, value));
    if (has_state(gfx::State::Edited)) {
        start_marquee(text);
    } else {
        text->set_long_mode(gfx::LongMode::Dots);
    }
}
