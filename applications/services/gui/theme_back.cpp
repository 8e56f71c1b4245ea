/// The OLED: grey text, and the focused row as black on a white bar.
#include "applications/services/gui/table_theme.h"
#include "applications/services/gui/theme.h"

namespace {

using namespace gfx::prop;
using gfx::Style;

// The table in the base class points at the styles below, so a BackTheme must stay where it was
// made. The styles take font pointers as they are built, so the fonts have to stay declared above
// them; both are complete before the constructor's body fills the table.
class BackTheme : public TableTheme {
public:
    BackTheme() {
        font_small = small_font_.get();
        font_normal = normal_font_.get();
        font_large = large_font_.get();
        scrollbar_ = background(gfx::white)
                         .set(width, 1)
                         .set(pad_right, 1)
                         .set(length, 5)
                         .set(outline_color, gfx::rgb(0x444444))
                         .set(outline_opacity, gfx::opaque);
        // An entry without a selector holds in every state, and one with a state is added for that
        // state only. A menu-item is grey until it is Focused, when inverted_ turns it black on
        // white. A var-item inverts on Focused but its editor on Edited, and Row::set_edited swaps
        // the two, so the bar moves from the row to the value. A class with no row gets nothing
        // from the table.
        rows_ = {
            {"object", {normal_}},
            {"lv_bar", {normal_, {focused_, gfx::Part::Indicator}}},
            {"widget", {normal_}},
            {"widget-label", {focused_}},
            {"widget-menu", {menu_}},
            {"menu-item", {normal_, {inverted_, kFocused}, menu_item_}},
            {"menu-icon", {menu_icon_, {inverted_, kFocused}}},
            {"menu-sublabel", {transparent_, {inverted_, kFocused}}},
            {"menu-arrow", {menu_arrow_, transparent_, {inverted_, kFocused}}},
            {"widget-submenu", {menu_}},
            {"submenu-item", {normal_, {inverted_, kFocused}, list_item_}},
            {"submenu-cursor", {submenu_cursor_}},
            {"widget-var-item-list", {menu_}},
            {"var-item", {normal_, {inverted_, kFocused}, list_item_}},
            {"var-item-editor", {list_item_, var_item_editor_, {inverted_, kEdited}}},
            {"var-item-cursor", {submenu_cursor_}},
            {"var-item-arrow", {{normal_, kDisabled}, menu_arrow_, {menu_arrow_, kDisabled}}},
            {"widget-dialog", {dialog_}},
            {"dialog-text", {normal_, focused_, dialog_text_main_}},
            {"dialog-text-sub", {normal_, dialog_text_sub_}},
            {"dialog-option", {normal_, {inverted_, kFocused}, list_item_, dialog_option_}},
            {"dialog-cursor", {submenu_cursor_, {inverted_, kFocused}, {dialog_cursor_, kFocused}}},
            {"widget-progress-bar", {progress_bar_}},
            {"widget-progress-bar-fill", {progress_bar_fill_}},
            {"title-card-label", {title_card_label_}},
            {"title-card-container", {title_card_container_}},
            {"widget-qr_code", {qr_code_card_}},
            {"widget-countdown", {focused_}},
            {"theme-picker-arrow", {submenu_cursor_}},
            {"wifi-info-arrow", {submenu_cursor_}},
        };
    }

private:
    static constexpr gfx::Rgb kGrey = gfx::rgb(0xAAAAAA);

    LoadedFont small_font_{SHARED_FONT("kelmo_regular_5")};
    LoadedFont normal_font_{SHARED_FONT("kelmo_regular_9")};
    LoadedFont large_font_{SHARED_FONT("kelmo_bold_10")};
    LoadedFont dialog_font_{SHARED_FONT("kelmo_regular_7")};
    LoadedFont title_font_{SHARED_FONT("kelmo_regular_14")};

    Style normal_ = text(kGrey).set(text_font, normal_font_.get());
    Style focused_ = text(gfx::white);
    // Gives the image colour but not its opacity; on a menu-icon that comes from menu_icon_, so
    // the icon turns black with the text.
    Style inverted_ = text(gfx::black)
                          .set(bg_color, gfx::white)
                          .set(bg_opacity, gfx::opaque)
                          .set(image_recolor, gfx::black);
    // Hides the text but keeps its room in the layout. inverted_ sets both opacities again, so a
    // sublabel or arrow appears when its state is Focused.
    Style transparent_ = Style{}.set(bg_opacity, 0).set(text_opacity, 0);
    Style menu_ = Style{}.set_padding(2, 6, 2, 0).set(pad_row, 2);
    Style menu_item_ = Style{}
                           .set_padding(3, 3, 2, 1)
                           .set(radius, 4)
                           .set(flex_cross_place, gfx::FlexAlign::Center);
    Style menu_icon_ = Style{}
                           .set(margin_right, 6)
                           .set(image_recolor, kGrey)
                           .set(image_recolor_opacity, gfx::opaque);
    Style menu_arrow_ = Style{}.set(pad_left, 1).set(text_font, normal_font_.get());
    Style list_item_ = Style{}.set_padding(3, 3, 2, 1).set(pad_column, 3).set(radius, 4);
    // Takes no room in a list row: the width is 0 and the margin of -3 cancels the pad_column of 3
    // in list_item_. The bar shows the focus there instead.
    Style submenu_cursor_ = Style{}.set(width, 0).set(margin_right, -3);
    // The editor also has list_item_, whose padding of 3, 3, 2 and 1 would make the row larger.
    // The negative margins take back exactly that on each side, so the editor's bar fills the
    // row's own padding.
    Style var_item_editor_ = Style{}
                                 .set(pad_column, 2)
                                 .set(margin_left, -3)
                                 .set(margin_right, -3)
                                 .set(margin_top, -2)
                                 .set(margin_bottom, -1);
    Style dialog_ = flex(gfx::FlexFlow::Column).set_padding(2, 2, 2, 0).set(pad_row, 2);
    Style dialog_text_main_ =
        Style{}.set(flex_grow, 1).set(text_font, dialog_font_.get()).set(margin_bottom, 2);
    Style dialog_text_sub_ =
        Style{}.set(max_width, gfx::percent(60)).set(text_font, dialog_font_.get());
    Style dialog_option_ = Style{}.set(width, gfx::percent(100));
    // Undoes submenu_cursor_ on the focused option, giving the cursor its own width again and a
    // margin of 0.
    Style dialog_cursor_ = Style{}.set(width, gfx::content).set(margin_right, 0).set(pad_left, 3);
    Style title_card_label_ = Style{}.set(text_color, gfx::white).set(text_font, title_font_.get());
    Style title_card_container_ =
        flex(gfx::FlexFlow::Row).set(flex_cross_place, gfx::FlexAlign::Center).set(pad_column, 6);
    Style progress_bar_ = background(gfx::white, 51).set(radius, 3);
    Style progress_bar_fill_ = background(gfx::white).set(radius, 3);
    // The white padding leaves the light margin round the code that scanners need.
    Style qr_code_card_ = background(gfx::white).set(radius, 4).set_padding(4, 4, 4, 4);
};

} // namespace

std::unique_ptr<gfx::Theme> lv_theme_back_alloc() {
    return std::make_unique<BackTheme>();
}
