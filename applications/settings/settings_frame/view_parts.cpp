#include "applications/settings/settings_frame/view_parts.h"

namespace prop = gfx::prop;
using gfx::FlexAlign;

Label* add_label(gfx::Object* parent, std::string_view text, const char* font, gfx::Rgb color) {
    auto* label = gfx::create<Label>(parent);
    label_set_font(label, font);
    label_set_text_color(label, {color.b, color.g, color.r, gfx::opaque});
    label_set_text(label, text);
    return label;
}

gfx::Image* add_image(gfx::Object* parent, const char* path) {
    auto* image = gfx::create<gfx::Image>(parent);
    image->set_source(path);
    return image;
}

void recolor_image(gfx::Image* image, gfx::Rgb color) {
    image->set(prop::image_recolor, color).set(prop::image_recolor_opacity, gfx::opaque);
}

gfx::Object* add_row(gfx::Object* parent, gfx::Coord gap) {
    auto* row = gfx::create<gfx::Object>(parent);
    make_row(row, gap);
    return row;
}

gfx::Object* add_column(gfx::Object* parent, gfx::Coord gap) {
    auto* column = gfx::create<gfx::Object>(parent);
    column->set_flex_flow(gfx::FlexFlow::Column).set(prop::pad_row, gap);
    return column;
}

void make_row(gfx::Object* object, gfx::Coord gap) {
    object->set_flex_flow(gfx::FlexFlow::Row)
        .set_flex_align(FlexAlign::Start, FlexAlign::Center, FlexAlign::Center)
        .set(prop::pad_column, gap);
}

StateCard::StateCard(gfx::Object* parent, const gfx::Class& kind, GuiDisplayId display,
                     const char* icon)
    : Widget{parent, kind}, is_back{display == GuiDisplayIdBack}, image{add_image(this, icon)},
      column{add_column(this, is_back ? 2 : 0)},
      title{is_back ? add_label(column, "Connected", kFontRegular9, gfx::black)
                    : add_label(column, "Connected", kFontRegular5)},
      detail{is_back ? add_label(column, "", kFontRegular7, gfx::black)
                     : add_label(column, "", kFontRegular5)} {
    column->set(prop::flex_grow, 1);
    detail->set(prop::width, full).set(prop::margin_top, -2);
    label_set_long_content_mode(detail, LabelLongContentModeScroll);
    if (is_back) {
        make_row(this, 5);
        align(gfx::Align::TopLeft, 2, 2).set_background(gfx::white).set(prop::radius, 5);
        recolor_image(image, gfx::black);
        add_label(this, ">", kFontRegular9, gfx::black);
    } else {
        make_row(this, 2);
        add_label(this, ">", kFontRegular5);
    }
}
