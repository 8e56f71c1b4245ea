/// The tree of things on a display. Everything here needs the engine's lock.
///
/// A new kind of object is a C++ class and a `Class`, which themes and type tests go by:
///
///     const gfx::Class badge_class{.name = "badge", .base = &gfx::object_class, .width = 12};
///
///     struct Badge : gfx::Object {
///         explicit Badge(gfx::Object* parent) : Object{parent, badge_class} {}
///         gfx::Label* text = gfx::create<gfx::Label>(this);
///     };
///
/// A kind that only wants its own look needs no C++ class: `create<Label>(parent, arrow_class)`.
#pragma once

#include "lib/gfx/animation.h"
#include "lib/gfx/style.h"

#include <memory>
#include <string_view>
#include <utility>

namespace gfx {

class Display;
class Group;
class Object;

struct Class {
    std::string_view name;
    const Class* base = nullptr;
    Length width = content;
    Length height = content;
    /// Whether the theme first styles the object as one of the base class.
    bool theme_inheritable = false;
    const void* user_data = nullptr;
};

extern const Class object_class;

enum class Flag : uint8_t {
    Hidden = 1,         ///< neither drawn nor laid out, with its children
    Scrollable = 2,     ///< set at first; without it, scrolling a child into view leaves it alone
    IgnoreLayout = 4,   ///< placed by its own position and alignment inside a flex parent
    Floating = 8,       ///< the same, and neither scrolls with its parent nor adds to its content
    ScrollOnFocus = 16, ///< scrolls into view when it gets the focus
    SnapCenter = 32,    ///< a child that scrolls into view comes to rest in the vertical centre
};

enum class EventCode : uint8_t {
    SizeChanged,  ///< after a layout
    StyleChanged, ///< the font or the spacing of text has changed, here or in an ancestor
    ChildCreated,
    Focused,
    Defocused,
    ScrollBegin,
    Scroll,
    DrawPost, ///< the object and its children have been drawn
};

struct Event {
    EventCode code;
    Object* child = nullptr;          ///< ChildCreated
    const Painter* painter = nullptr; ///< DrawPost
    /// ScrollBegin of an animated scroll: the handler may change its delay, duration and path.
    Animation* animation = nullptr;
};

enum class Animate : bool { No, Yes };

/// A display's roots, in the order in which they are drawn.
enum class Root : uint8_t { Bottom, Screen, Top, System };

/// Makes a `T` that its parent owns. The theme styles it before T's constructor runs; the display
/// and the parent hear of it afterwards.
template <typename T, typename Parent, typename... Arguments>
T* create(Parent&& parent, Arguments&&... arguments) {
    T* object = new T(std::forward<Parent>(parent), std::forward<Arguments>(arguments)...);
    object->announce();
    return object;
}

/// Ends an object, its animations and its children. The children outlive a derived destructor.
void destroy(Object* object);

class Object {
public:
    explicit Object(Object* parent, const Class& kind = object_class);
    /// A root, which covers the display and belongs to it.
    Object(Display& display, Root root);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Class and tree.

    const Class& kind() const { return *kind_; }
    bool is_exactly(const Class& kind) const { return kind_ == &kind; }
    /// Whether the object's class is `kind` or derives from it.
    bool is_a(const Class& kind) const;
    Display& display() const { return *display_; }
    Object* parent() const { return parent_; }
    Object& root();
    /// From the back to the front.
    const std::vector<Object*>& children() const { return children_; }
    void destroy_children();
    void move_to_foreground();
    void move_to_background();

    // Flags and states.

    void set_flag(Flag flag, bool on = true);
    bool has_flag(Flag flag) const { return (flags_ & static_cast<uint8_t>(flag)) != 0; }
    void set_visible(bool visible) { set_flag(Flag::Hidden, !visible); }
    bool visible() const { return !has_flag(Flag::Hidden); }
    void set_state(State state, bool on = true);
    bool has_state(State state) const { return (states_ & static_cast<uint8_t>(state)) != 0; }

    // Styles. The one for the highest state wins; among equals the object's own, then the newest.

    /// `style` is borrowed and must not change afterwards.
    void add_style(const Style& style, Selector selector = {});
    void remove_styles();

    template <typename T>
    Object& set(Property<T> property, std::type_identity_t<T> value, Selector selector = {}) {
        set_value(property.id, Style::pack<T>(value), selector);
        return *this;
    }

    template <typename T>
    T get(Property<T> property, Part part = Part::Main) const {
        const Style::Value* value = find_value(property.id, part);
        if constexpr (std::is_same_v<T, Length>) {
            if (value == nullptr && part == Part::Main && property.id <= prop::height.id) {
                return property.id == prop::width.id ? kind_->width : kind_->height;
            }
        }
        return value != nullptr ? Style::unpack<T>(*value) : property.initial;
    }

    /// The text font, or the default font where no style names one.
    const Font& font() const;
    /// The background and border that the styles give to `part`.
    RectLook rect_look(Part part = Part::Main) const;

    Object& set_size(Length width, Length height);
    Object& set_pos(Coord x, Coord y);
    /// Alignment in the parent, and the offset from there.
    Object& align(Align alignment, Coord x = 0, Coord y = 0);
    Object& set_padding(Coord left, Coord right, Coord top, Coord bottom);
    Object& set_margin(Coord left, Coord right, Coord top, Coord bottom);
    Object& set_background(Rgb color, Opacity opacity = opaque);
    /// Both also switch the flex layout on.
    Object& set_flex_flow(FlexFlow flow);
    Object& set_flex_align(FlexAlign main, FlexAlign cross, FlexAlign track);

    // Geometry, as of the last layout. One runs before each frame, and in `update_layout`.

    void update_layout();
    /// In display coordinates.
    Area area() const;
    /// Border and padding together.
    Insets insets() const;
    Insets margins() const;
    /// The area without the insets.
    Area inner_area() const;
    Coord width() const { return size_.x; }
    Coord height() const { return size_.y; }
    /// From the corner of the parent's inner area, as if the parent were not scrolled.
    Point position() const;
    /// Whether a flex parent decides the size, because the object grows.
    bool is_width_set_by_layout() const;
    bool is_height_set_by_layout() const;
    /// Has the object drawn again in the next frame.
    void invalidate();

    // Scrolling. These calls bring the layout up to date themselves.

    /// How far the content has moved up and to the left.
    Point scroll() const { return scroll_; }
    /// How much of the content lies above, and below, what is shown.
    Coord scroll_top() const { return scroll_.y; }
    Coord scroll_bottom() const;
    /// Moves the content by (dx, dy), no further than it reaches: a negative dy shows what is
    /// below.
    void scroll_by_bounded(Coord dx, Coord dy, Animate animate = Animate::No);
    void scroll_to_y(Coord y, Animate animate = Animate::No);
    /// Scrolls the parent until this object shows.
    void scroll_into_view(Animate animate = Animate::No);

    // Animations, which end with the object.

    /// Starts `animation` in place of this object's running one of that `name` (a literal).
    void animate(std::string_view name, Animation animation);
    /// A stopped animation keeps its last value and does not complete.
    void stop_animation(std::string_view name);
    void stop_animations();

    // Events. `on_event` hears one first, then the handlers. None may destroy the object.

    void on(EventCode code, std::function<void(Event&)> handler);
    void send(Event event);

    /// The last step of `create`.
    void announce();

protected:
    virtual void on_event(Event&) {}
    /// Draws what the object shows between its background and its children.
    virtual void draw(const Painter&) {}
    /// The size of what `draw` shows, when it has `width_limit` pixels to do it in.
    virtual Point own_size(Coord /*width_limit*/) const { return {}; }
    /// Call when `own_size` has changed.
    void request_layout();

private:
    friend class Group;
    friend class LayoutPass;
    friend class Renderer;

    struct StyleEntry {
        const Style* style;
        std::unique_ptr<Style> own;
        Selector selector;
    };

    struct Handler {
        EventCode code;
        std::function<void(Event&)> call;
    };

    void set_value(PropertyId id, Style::Value value, Selector selector);
    const Style::Value* find_value(PropertyId id, Part part) const;
    void styles_changed(uint64_t properties);
    void restyle_text();
    void move_to_index(size_t index);
    /// Where a child with the offset (0, 0) would lie, if this object's corner is at `corner`.
    Point origin_for(const Object& child, Point corner) const;
    Point scroll_limit() const;
    void scroll_to(Point target, Animate animate);
    void set_scroll(Point scroll);

    const Class* kind_;
    Display* display_;
    Object* parent_ = nullptr;
    Group* group_ = nullptr;
    std::vector<Object*> children_;
    std::vector<StyleEntry> styles_;
    std::vector<Handler> handlers_;
    uint64_t styled_properties_ = 0; ///< the masks of all its styles, for a quick "not here"
    Point offset_;                   ///< from the parent's corner, before scrolling
    Point size_;
    Point scroll_;
    Point room_;    ///< what the last layout had to work with: the parent's inner size
    Point imposed_; ///< and the size that a flex parent demanded
    Area settled_;  ///< offset and size as the display last heard of them
    uint8_t flags_ = static_cast<uint8_t>(Flag::Scrollable);
    uint8_t states_ = 0;
    bool announced_ = false;
    bool layout_stale_ = true; ///< here or below
    bool children_moved_ = false;
};

} // namespace gfx
