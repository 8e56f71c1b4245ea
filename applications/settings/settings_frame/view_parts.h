/// What the settings apps' own views are put together from. Everything here needs the GUI lock,
/// and each new part belongs to its parent.
#pragma once

#include "applications/services/gui/modules/classes.h"
#include "applications/services/gui/modules/label.h"
#include "lib/vesk/vesk.h"

inline constexpr char kFontRegular5[] = SHARED_FONT("kelmo_regular_5");
inline constexpr char kFontRegular7[] = SHARED_FONT("kelmo_regular_7");
inline constexpr char kFontRegular9[] = SHARED_FONT("kelmo_regular_9");

inline constexpr gfx::Rgb kCaptionGrey = gfx::rgb(0x888888);

Label* add_label(gfx::Object* parent, std::string_view text, const char* font,
                 gfx::Rgb color = gfx::white);
gfx::Image* add_image(gfx::Object* parent, const char* path);
/// Paints an icon in one colour, keeping its shape.
void recolor_image(gfx::Image* image, gfx::Rgb color);

/// Both are as large as their content. A row centres its children vertically.
gfx::Object* add_row(gfx::Object* parent, gfx::Coord gap);
gfx::Object* add_column(gfx::Object* parent, gfx::Coord gap);
/// Lays out an existing object as such a row.
void make_row(gfx::Object* object, gfx::Coord gap);

/// The state of a connection: an icon, a title over a line that scrolls, and an arrow that invites
/// a press. On the back display it is black on a white card.
struct StateCard : Widget {
    StateCard(gfx::Object* parent, const gfx::Class& kind, GuiDisplayId display, const char* icon);

    const bool is_back;
    gfx::Image* const image;
    gfx::Object* const column;
    Label* const title;
    Label* const detail;
};
