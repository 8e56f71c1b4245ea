/// Style properties and the sets of them that objects share.
#pragma once

#include "lib/gfx/painter.h"

#include <cstring>
#include <type_traits>
#include <vector>

namespace gfx {

class Font;

/// An object is in any number of states. A style for a higher state beats one for a lower.
enum class State : uint8_t { Default = 0, Focused = 1, Edited = 2, Disabled = 4 };

enum class Part : uint8_t { Main, Scrollbar, Indicator };

/// Where a style applies; a `State` or a `Part` alone converts to it.
struct Selector {
    constexpr Selector(Part of = Part::Main, State in = State::Default) : part{of}, state{in} {}
    constexpr Selector(State in) : Selector{Part::Main, in} {}
    constexpr bool operator==(const Selector&) const = default;

    Part part;
    State state;
};

enum class Layout : uint8_t { None, Flex };

/// Bit 0 says column, bit 3 reversed.
enum class FlexFlow : uint8_t { Row = 0, Column = 1, RowReverse = 8, ColumnReverse = 9 };

constexpr bool is_column(FlexFlow flow) {
    return (static_cast<uint8_t>(flow) & 1U) != 0;
}

enum class FlexAlign : uint8_t { Start, End, Center, SpaceEvenly, SpaceAround, SpaceBetween };

enum class TextAlign : uint8_t { Left, Center, Right };

using PropertyId = uint8_t;

/// A property's key, with its type and its value where no style sets it.
template <typename T>
struct Property {
    PropertyId id;
    T initial{};
};

namespace prop {

// Size and position. Without a style, width and height are those of the object's class.
inline constexpr Property<Length> width{0};
inline constexpr Property<Length> height{1};
inline constexpr Property<Length> min_width{2};
inline constexpr Property<Length> min_height{3};
inline constexpr Property<Length> max_width{4, max_coord};
inline constexpr Property<Length> max_height{5, max_coord};
inline constexpr Property<Coord> x{6};
inline constexpr Property<Coord> y{7};
inline constexpr Property<Align> align{8};
inline constexpr Property<Coord> translate_x{9};
inline constexpr Property<Coord> translate_y{10};
inline constexpr Property<Coord> pad_left{11};
inline constexpr Property<Coord> pad_right{12};
inline constexpr Property<Coord> pad_top{13};
inline constexpr Property<Coord> pad_bottom{14};
inline constexpr Property<Coord> pad_row{15};    ///< between the children of a column
inline constexpr Property<Coord> pad_column{16}; ///< between the children of a row
inline constexpr Property<Coord> margin_left{17};
inline constexpr Property<Coord> margin_right{18};
inline constexpr Property<Coord> margin_top{19};
inline constexpr Property<Coord> margin_bottom{20};
inline constexpr Property<Coord> border_width{21};

// Flex layout.
inline constexpr Property<Layout> layout{22};
inline constexpr Property<FlexFlow> flex_flow{23};
inline constexpr Property<FlexAlign> flex_main_place{24};
inline constexpr Property<FlexAlign> flex_cross_place{25};
inline constexpr Property<FlexAlign> flex_track_place{26};
inline constexpr Property<uint8_t> flex_grow{27};

// Text: what an object does not set, it takes from its parent.
inline constexpr Property<const Font*> text_font{28}; ///< null is the default font
inline constexpr Property<Coord> text_line_space{29};
inline constexpr Property<Coord> text_letter_space{30};
inline constexpr Property<TextAlign> text_align{31};
inline constexpr Property<Rgb> text_color{32, black};
inline constexpr Property<Opacity> text_opacity{33, opaque};

// Background and border.
inline constexpr Property<Rgb> bg_color{34, white};
inline constexpr Property<Opacity> bg_opacity{35, transparent};
inline constexpr Property<GradientDirection> bg_gradient{36};
inline constexpr Property<Rgb> bg_gradient_color{37, black};
inline constexpr Property<Opacity> bg_start_opacity{38, opaque};
inline constexpr Property<Opacity> bg_end_opacity{39, opaque};
inline constexpr Property<uint8_t> bg_start_stop{40, 0};
inline constexpr Property<uint8_t> bg_end_stop{41, 255};
inline constexpr Property<Rgb> border_color{42, black};
inline constexpr Property<Opacity> border_opacity{43, opaque};
inline constexpr Property<Coord> radius{44};

// These three act on the object and its children as one picture.
inline constexpr Property<bool> clip_corner{45};
inline constexpr Property<Opacity> opacity{46, opaque};
inline constexpr Property<BlendMode> blend_mode{47};

inline constexpr Property<Opacity> image_opacity{48, opaque};
inline constexpr Property<Rgb> image_recolor{49, black};
inline constexpr Property<Opacity> image_recolor_opacity{50, transparent};

// Only kept, for whoever paints a scrollbar.
inline constexpr Property<Rgb> outline_color{51, black};
inline constexpr Property<Opacity> outline_opacity{52, opaque};
inline constexpr Property<Coord> length{53};

constexpr bool moves_things(PropertyId id) {
    return id <= text_letter_space.id;
}

constexpr bool is_inherited(PropertyId id) {
    return id >= text_font.id && id <= text_opacity.id;
}

} // namespace prop

/// A set of property values: `Style{}.set(prop::radius, 4).set(prop::bg_color, white)`.
class Style {
public:
    /// Any property's value, as its bytes.
    using Value = uint64_t;

    template <typename T>
    Style& set(Property<T> property, std::type_identity_t<T> value) {
        store(property.id, pack<T>(value));
        return *this;
    }
    Style& set_padding(Coord left, Coord right, Coord top, Coord bottom);

    /// Bit n says that the property with the id n is set.
    uint64_t mask() const { return mask_; }
    /// Null when the property is not set.
    const Value* find(PropertyId id) const;
    /// Says whether anything changed.
    bool store(PropertyId id, Value value);

    template <typename T>
    static Value pack(T value) {
        static_assert(sizeof(T) <= sizeof(Value) && std::is_trivially_copyable_v<T>);
        if constexpr (std::is_same_v<T, Coord>) {
            value = clamp_coord(value);
        }
        Value packed = 0;
        std::memcpy(&packed, &value, sizeof(T));
        return packed;
    }

    template <typename T>
    static T unpack(Value packed) {
        T value;
        std::memcpy(static_cast<void*>(&value), &packed, sizeof(T));
        return value;
    }

private:
    uint64_t mask_ = 0;
    std::vector<Value> values_; ///< in the order of their ids
};

} // namespace gfx
