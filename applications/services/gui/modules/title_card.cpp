#include "applications/services/gui/modules/title_card.h"

#include "applications/services/gui/modules/classes.h"
#include "lib/vesk/vesk.h"

namespace {

constexpr gfx::Class title_card_lvgl_class = full_size_class("widget-title-card");
constexpr gfx::Class title_card_container_lvgl_class{.name = "title-card-container",
                                                     .base = &gfx::object_class};
constexpr gfx::Class title_card_label_lvgl_class = text_class("title-card-label");

} // namespace

TitleCard::TitleCard(gfx::Object* parent)
    : Widget{parent, title_card_lvgl_class}, container{gfx::create<gfx::Object>(
                                                 this, title_card_container_lvgl_class)},
      title_label{gfx::create<gfx::Label>(container, title_card_label_lvgl_class)} {
    container->align(gfx::Align::Center);
}

TitleCard* title_card_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<TitleCard>(parent);
}

void title_card_set_icon(TitleCard* card, const char* path) {
    vesk_check(card && path);
    card->icon_image->set_source(path);
}

void title_card_set_title(TitleCard* card, const char* text) {
    vesk_check(card && text);
    card->title_label->set_text(text);
}
