/// The LED matrix: dim text, and the focused row in white, kept in the middle.
#include "applications/services/gui/table_theme.h"
#include "applications/services/gui/theme.h"

namespace {

using namespace gfx::prop;
using gfx::Style;

// Marks the focus by colour and visibility, with no bar behind the row. As in the back theme, the
// table points at the member styles, so the object must not move, and the fonts have to stay
// declared above the styles that use them.
class FrontTheme : public TableTheme {
public:
    FrontTheme() {
        // One font serves both sizes; only the large one differs.
        font_small = font_normal = normal_font_.get();
        font_large = large_font_.get();
        scrollbar_ = background(gfx::white)
                         .set(width, 1)
                         .set(length, 3)
                         .set(outline_color, gfx::white)
                         .set(outline_opacity, 51);
        constexpr bool kSnaps = true;
        // A var-item-cursor is hidden at first, white while Focused and grey while Edited, so it
        // dims when Row::set_edited passes the white to the value. A var-item-arrow has a colour
        // of its own only when Disabled, at an end of the range, and otherwise takes the editor's.
        rows_ = {
            {"object", {normal_}},
            {"lv_bar", {normal_, {focused_, gfx::Part::Indicator}}},
            {"widget", {normal_}},
            {"widget-label", {focused_}},
            {"widget-menu", {}, kSnaps},
            {"menu-item", {normal_, menu_item_, {focused_, kFocused}}},
            {"menu-icon", {{menu_icon_, kFocused}, transparent_, margin_right_}},
            {"menu-icon-animated",
             {{menu_icon_animated_, kFocused}, transparent_all_, margin_right_}},
            {"menu-sublabel", {menu_sublabel_, transparent_, {focused_, kFocused}}},
            {"menu-arrow", {pointer_, transparent_, {focused_, kFocused}}},
            {"widget-submenu", {normal_, submenu_}, kSnaps},
            {"submenu-item", {submenu_item_, {focused_, kFocused}}},
            {"submenu-cursor", {transparent_, {focused_, kFocused}, pointer_}},
            {"widget-var-item-list", {normal_}, kSnaps},
            {"var-item", {var_item_, normal_, {focused_, kFocused}}},
            {"var-item-editor", {normal_, {focused_, kEdited}, var_item_editor_}},
            {"var-item-cursor", {transparent_, {normal_, kEdited}, {focused_, kFocused}, pointer_}},
            {"var-item-arrow", {{normal_, kDisabled}}},
            {"widget-dialog", {normal_, dialog_}},
            {"dialog-text", {focused_, dialog_text_}},
            {"dialog-text-sub", {normal_, dialog_text_}},
            {"dialog-option", {normal_, {focused_, kFocused}}},
            {"dialog-cursor", {transparent_, {focused_, kFocused}, pointer_}},
            {"widget-progress-bar", {progress_bar_}},
            {"widget-progress-bar-fill", {progress_bar_fill_}},
            {"widget-anim-title-card", {title_card_}},
            {"widget-countdown", {focused_}},
            {"theme-picker-arrow", {pointer_}},
            {"wifi-info-arrow", {pointer_}},
        };
    }

private:
    LoadedFont normal_font_{SHARED_FONT("kelmo_regular_5")};
    LoadedFont large_font_{SHARED_FONT("kelmo_regular_7")};

    Style normal_ = text(gfx::rgb(0x666666)).set(text_font, normal_font_.get());
    Style focused_ = text(gfx::white);
    // Hides an object but keeps its place, so rows do not shift as the focus moves. Text comes
    // back through focused_, which sets the text opacity, and a menu icon through menu_icon_,
    // which sets the image opacity.
    Style transparent_ = Style{}.set(bg_opacity, 0).set(text_opacity, 0).set(image_opacity, 0);
    // Works on the opacity of the whole object, not of its text or image; menu_icon_animated_
    // undoes it on focus.
    Style transparent_all_ = Style{}.set(opacity, 0);
    Style menu_item_ = Style{}.set(margin_top, -1);
    Style menu_icon_ = Style{}.set(image_opacity, gfx::opaque);
    Style menu_icon_animated_ = Style{}.set(opacity, gfx::opaque);
    Style menu_sublabel_ = Style{}.set(max_width, 26);
    /// Cursors and arrows.
    Style pointer_ = Style{}.set_padding(1, 1, 0, 0).set(text_font, normal_font_.get());
    Style submenu_ = Style{}.set(pad_row, 1).set(pad_right, 2);
    // With the pad_row of 1 in submenu_, a margin of -2 makes each item overlap the one above by a
    // pixel.
    Style submenu_item_ = Style{}.set(margin_top, -2);
    Style dialog_ = flex(gfx::FlexFlow::Row)
                        .set(flex_main_place, gfx::FlexAlign::SpaceBetween)
                        .set(flex_cross_place, gfx::FlexAlign::Center)
                        .set(flex_track_place, gfx::FlexAlign::Center);
    // Limited to the dialog's height, with the lines pulled 2 pixels closer so that more of them
    // fit.
    Style dialog_text_ = Style{}
                             .set(width, gfx::percent(100))
                             .set(max_height, gfx::percent(100))
                             .set(text_line_space, -2);
    Style var_item_ = Style{}.set(margin_top, -2).set(text_line_space, -2);
    Style var_item_editor_ = Style{}.set_padding(0, 1, 0, 1).set(pad_column, 1);
    Style margin_right_ = Style{}.set(margin_right, 2);
    Style title_card_ = Style{}.set(pad_column, 2).set(text_font, large_font_.get());
    Style progress_bar_ = background(gfx::rgb(0x333333));
    // Runs from a dark green to a brighter one along the bar.
    Style progress_bar_fill_ = background(gfx::rgb(0x104224))
                                   .set(bg_gradient, gfx::GradientDirection::Horizontal)
                                   .set(bg_gradient_color, gfx::rgb(0x16A34A));
};

} // namespace

std::unique_ptr<gfx::Theme> lv_theme_front_alloc() {
    return std::make_unique<FrontTheme>();
}
