/// Style sets, and the cascade that gives an object its values.
#include "lib/gfx/engine.h"

#include <bit>

namespace gfx {
namespace {

constexpr uint64_t bit(PropertyId id) {
    return uint64_t{1} << id;
}

// Evaluated at compile time. Ids have to stay below 64, the number of bits in a mask.
constexpr uint64_t mask_of(bool (*test)(PropertyId)) {
    uint64_t mask = 0;
    for (PropertyId id = 0; id < 64; ++id) mask |= test(id) ? bit(id) : 0;
    return mask;
}

// Ids 0 to 30. Of the inherited ids, 28 to 33, only the font and the two spacings are among them.
constexpr uint64_t kMovingProperties = mask_of(prop::moves_things);
constexpr uint64_t kInheritedProperties = mask_of(prop::is_inherited);

} // namespace

Style& Style::set_padding(Coord left, Coord right, Coord top, Coord bottom) {
    return set(prop::pad_left, left)
        .set(prop::pad_right, right)
        .set(prop::pad_top, top)
        .set(prop::pad_bottom, bottom);
}

// The set bits below `id` count the values stored before it: with ids 1, 11 and 34 set, 34 is at
// index 2. The pointer holds until a store inserts another value.
const Style::Value* Style::find(PropertyId id) const {
    if ((mask_ & bit(id)) == 0) return nullptr;
    return &values_[static_cast<size_t>(std::popcount(mask_ & (bit(id) - 1)))];
}

bool Style::store(PropertyId id, Value value) {
    // The same count gives the place to insert at, which keeps `values_` in the order of the bits.
    // `find` depends on that.
    const auto place = values_.begin() + std::popcount(mask_ & (bit(id) - 1));
    if ((mask_ & bit(id)) != 0) return std::exchange(*place, value) != value;
    values_.insert(place, value);
    mask_ |= bit(id);
    return true;
}

// The style is borrowed and has to outlive its use here. Its mask is read once, at this point, and
// find_value skips properties missing from `styled_properties_`, so a style should be filled
// before it is added.
void Object::add_style(const Style& style, Selector selector) {
    // The object's own styles stay last, where they win a tie.
    const auto own = std::find_if(styles_.begin(), styles_.end(),
                                  [](const StyleEntry& entry) { return entry.own != nullptr; });
    styles_.insert(own, {&style, nullptr, selector});
    styled_properties_ |= style.mask();
    styles_changed(style.mask());
}

// Takes away the object's own values along with the shared styles.
void Object::remove_styles() {
    styles_.clear();
    styles_changed(std::exchange(styled_properties_, 0));
}

// Own values live in one private Style for each selector, made when the first value for that
// selector arrives. Setting an equal value again costs no redraw or layout.
void Object::set_value(PropertyId id, Style::Value value, Selector selector) {
    auto entry = std::find_if(styles_.begin(), styles_.end(), [&](const StyleEntry& candidate) {
        return candidate.own != nullptr && candidate.selector == selector;
    });
    if (entry == styles_.end()) {
        auto own = std::make_unique<Style>();
        // Braces evaluate from left to right, so the plain pointer is taken before the ownership
        // moves.
        entry = styles_.insert(entry, {own.get(), std::move(own), selector});
    }
    if (entry->own->store(id, value)) {
        styled_properties_ |= bit(id);
        styles_changed(bit(id));
    }
}

// Among the entries for `part` whose state is on, the highest state that sets the property wins,
// and the later entry wins a tie. With Focused and Disabled both on, a Disabled value beats a
// Focused one wherever they stand in the list. Null means that no style sets it.
const Style::Value* Object::find_value(PropertyId id, Part part) const {
    const Style::Value* best = nullptr;
    if ((styled_properties_ & bit(id)) != 0) {
        State best_state = State::Default;
        for (const StyleEntry& entry : styles_) {
            const State state = entry.selector.state;
            if (entry.selector.part != part || state < best_state ||
                (state != State::Default && !has_state(state))) {
                continue;
            }
            // The bar rises only when a value is found, so a style for a higher state that lacks
            // this property hides nothing.
            if (const Style::Value* value = entry.style->find(id)) {
                best = value;
                best_state = state;
            }
        }
    }
    if (best == nullptr && prop::is_inherited(id) && parent_ != nullptr) {
        // Inheritance goes to the parent's main part, whichever part was asked for; this object's
        // own main part is not consulted.
        return parent_->find_value(id, Part::Main);
    }
    return best;
}

void Object::set_state(State state, bool on) {
    if (has_state(state) == on) return;
    // The check above has shown that the bit differs, so flipping it sets or clears it as asked.
    // It comes before styles_changed, whose handlers then see the new state.
    states_ ^= static_cast<uint8_t>(state);
    uint64_t properties = 0;
    for (const StyleEntry& entry : styles_) {
        properties |= entry.selector.state == state ? entry.style->mask() : 0;
    }
    styles_changed(properties);
}

// Picks the cheapest sufficient reaction: bg_color only redraws, pad_left also asks for a layout,
// and text_font does so for the whole subtree. text_color is inherited as well, but moves nothing,
// so a redraw is enough.
void Object::styles_changed(uint64_t properties) {
    if (properties == 0) return;
    invalidate();
    if ((properties & kMovingProperties & kInheritedProperties) != 0) {
        restyle_text();
    } else if ((properties & kMovingProperties) != 0) {
        request_layout();
    }
}

void Object::restyle_text() {
    request_layout();
    send({EventCode::StyleChanged});
    // Descends into children that set their own font too, as they may still inherit a spacing.
    for (Object* child : children_) child->restyle_text();
}

const Font& Object::font() const {
    const Font* font = get(prop::text_font);
    return font != nullptr ? *font : *port().default_font;
}

RectLook Object::rect_look(Part part) const {
    return {
        .color = get(prop::bg_color, part),
        .opacity = get(prop::bg_opacity, part),
        .radius = get(prop::radius, part),
        .gradient = get(prop::bg_gradient, part),
        .gradient_color = get(prop::bg_gradient_color, part),
        .start_opacity = get(prop::bg_start_opacity, part),
        .end_opacity = get(prop::bg_end_opacity, part),
        .start_stop = get(prop::bg_start_stop, part),
        .end_stop = get(prop::bg_end_stop, part),
        .border_width = get(prop::border_width, part),
        .border_color = get(prop::border_color, part),
        .border_opacity = get(prop::border_opacity, part),
    };
}

// The border takes up room inside the object: a padding of 8 and a border of 2 keep children 10
// pixels from the edge. A negative border counts as none, while a negative padding is kept.
Insets Object::insets() const {
    const Coord border = std::max<Coord>(get(prop::border_width), 0);
    return {{get(prop::pad_left) + border, get(prop::pad_top) + border},
            {get(prop::pad_right) + border, get(prop::pad_bottom) + border}};
}

Insets Object::margins() const {
    return {{get(prop::margin_left), get(prop::margin_top)},
            {get(prop::margin_right), get(prop::margin_bottom)}};
}

Object& Object::set_size(Length width, Length height) {
    return set(prop::width, width).set(prop::height, height);
}

Object& Object::set_pos(Coord x, Coord y) {
    return set(prop::x, x).set(prop::y, y);
}

Object& Object::align(Align alignment, Coord x, Coord y) {
    return set(prop::align, alignment).set_pos(x, y);
}

Object& Object::set_padding(Coord left, Coord right, Coord top, Coord bottom) {
    set(prop::pad_left, left).set(prop::pad_right, right);
    return set(prop::pad_top, top).set(prop::pad_bottom, bottom);
}

Object& Object::set_margin(Coord left, Coord right, Coord top, Coord bottom) {
    set(prop::margin_left, left).set(prop::margin_right, right);
    return set(prop::margin_top, top).set(prop::margin_bottom, bottom);
}

Object& Object::set_background(Rgb color, Opacity opacity) {
    return set(prop::bg_color, color).set(prop::bg_opacity, opacity);
}

// Turns the flex layout on as well, as does set_flex_align, so either may be called first or
// alone.
Object& Object::set_flex_flow(FlexFlow flow) {
    return set(prop::layout, Layout::Flex).set(prop::flex_flow, flow);
}

Object& Object::set_flex_align(FlexAlign main, FlexAlign cross, FlexAlign track) {
    set(prop::layout, Layout::Flex).set(prop::flex_main_place, main);
    return set(prop::flex_cross_place, cross).set(prop::flex_track_place, track);
}

} // namespace gfx
