/// Sizes flow down the tree and content sizes up. Where a parent is as large as its content, its
/// children are first sized without knowing their room (a percentage then counts as content), and
/// again once it is known. An object whose inputs have not changed is not worked on again.
#include "lib/gfx/display.h"
#include "lib/gfx/engine.h"

namespace gfx {
namespace {

// Free to serve as a mark because known sizes and inner lengths are held at 0 or more.
constexpr Coord kUnknown = -1;

/// The horizontal or the vertical side of everything.
struct Axis {
    // Selects x or y of a point, so that `point.*axis.of` lets one piece of code serve both
    // directions.
    Coord Point::*of;
    Property<Length> size;
    Property<Length> min;
    Property<Length> max;
    Property<Coord> position;
    Property<Coord> translation;
    Property<Coord> gap;
    /// By `Align`: 0 is the start, 1 the middle, 2 the end.
    std::array<uint8_t, 10> anchors;
};

// The anchors are indexed by the numeric value of `Align`, so both tables must keep its order.
// Index 5, for example, reads 1 here and 2 below, which is the middle of the bottom edge.
constexpr Axis kHorizontal{
    &Point::x, prop::width,       prop::min_width,  prop::max_width,
    prop::x,   prop::translate_x, prop::pad_column, {0, 0, 1, 2, 0, 1, 2, 0, 2, 1}};
constexpr Axis kVertical{
    &Point::y, prop::height,      prop::min_height, prop::max_height,
    prop::y,   prop::translate_y, prop::pad_row,    {0, 0, 0, 0, 2, 2, 2, 1, 1, 1}};
// Horizontal has to stay first, since `LayoutPass::size` relies on this order to settle the width
// before the height.
constexpr std::array kAxes{&kHorizontal, &kVertical};

std::optional<Coord> resolve(Length length, Coord room) {
    if (length.unit == Length::Unit::Pixels) return length.value;
    if (length.unit == Length::Unit::Percent && room != kUnknown) {
        // The product is taken in 64 bits and clamped, so a huge percentage cannot overflow. The
        // division drops the fraction: 33 percent of 10 is 3.
        return clamp_coord(int64_t{room} * length.value / 100);
    }
    return std::nullopt;
}

Coord limited(const Object& object, const Axis& axis, Coord size, Coord room) {
    // A limit that cannot be resolved yet drops out. The minimum is applied last and therefore
    // wins: size 50 with maximum 40 and minimum 60 gives 60.
    size = std::min(size, resolve(object.get(axis.max), room).value_or(max_coord));
    return std::max<Coord>({size, resolve(object.get(axis.min), room).value_or(0), 0});
}

/// Unknown when it depends on the content.
Coord stated_size(const Object& object, const Axis& axis, Coord room) {
    const Length length = object.get(axis.size);
    const std::optional<Coord> size = resolve(length, room);
    if (!size) return kUnknown;
    const bool relative = length.unit == Length::Unit::Percent;
    // A percentage covers the margins too: half of 100 with margins of 3 and 2 leaves 45 for the
    // object itself. The limits apply after that subtraction.
    return limited(object, axis, *size - (relative ? object.margins().total().*axis.of : 0), room);
}

// Limits count as well as the size, because a percentage in one of the three makes the result
// change with the room.
bool depends_on_room(const Object& object, const Axis& axis) {
    const auto relative = [&](const Property<Length>& property) {
        return object.get(property).unit == Length::Unit::Percent;
    };
    return relative(axis.size) || relative(axis.min) || relative(axis.max);
}

bool is_flex_item(const Object& object) {
    return object.parent() != nullptr && object.parent()->get(prop::layout) == Layout::Flex &&
           !object.has_flag(Flag::IgnoreLayout) && !object.has_flag(Flag::Floating);
}

bool grows(const Object& object, bool in_column) {
    // Growth works along the parent's flow only, so a growing item in a row has its width set but
    // not its height.
    return is_flex_item(object) && object.get(prop::flex_grow) != 0 &&
           is_column(object.parent()->get(prop::flex_flow)) == in_column;
}

struct Spacing {
    Coord start = 0;
    Coord between = 0;
};

/// How `place` spreads `spare` pixels around `count` things.
Spacing spread(FlexAlign place, Coord spare, Coord count) {
    // `count` must not be 0, because one case divides by it. Divisions drop the remainder, which
    // stays behind the last thing: 54 around 3 gives 9 at the start and 18 between. A negative
    // `spare` moves things out past the start for End and Center.
    switch (place) {
    case FlexAlign::End: return {spare, 0};
    case FlexAlign::Center: return {spare / 2, 0};
    case FlexAlign::SpaceEvenly: return {spare / (count + 1), spare / (count + 1)};
    case FlexAlign::SpaceAround: return {spare / count / 2, spare / count};
    case FlexAlign::SpaceBetween: return {0, count > 1 ? spare / (count - 1) : 0};
    default: return {};
    }
}

} // namespace

/// One row or column of children.
class LayoutPass::Flex {
public:
    Flex(const Object& parent, Point inner)
        : parent_{parent}, flow_{parent.get(prop::flex_flow)}, main_{is_column(flow_)
                                                                         ? kVertical
                                                                         : kHorizontal},
          cross_{is_column(flow_) ? kHorizontal : kVertical}, inner_{inner}, gap_{parent.get(
                                                                                 main_.gap)} {}

    void add(Object& child) {
        // Without a known length there is nothing to share out.
        const Coord grow = inner_.*main_.of == kUnknown ? 0 : child.get(prop::flex_grow);
        items_.push_back({&child, child.margins(), grow});
    }

    /// Answers the size that the items take.
    Point arrange(Point corner) {
        // Leaving here keeps a count of 0 away from the gap sum below and from `spread`.
        if (items_.empty()) return {};
        // Only the order is turned round. The start stays at the left or top, so the last child
        // added lies there.
        if (flow_ == FlexFlow::RowReverse || flow_ == FlexFlow::ColumnReverse) {
            std::reverse(items_.begin(), items_.end());
        }
        // Everything but the growing items themselves is summed first: gaps, fixed items with
        // their margins, and the margins of growing items. What remains is theirs to share.
        int64_t used = int64_t{gap_} * (count() - 1);
        for (const Item& item : items_) {
            if (item.grow == 0) size(*item.object, inner_, {kUnknown, kUnknown});
            used += item.grow == 0 ? item.outer(main_) : item.margins.total().*main_.of;
        }
        Point extent;
        // With an unknown length the difference means nothing, but `add` has then set all growth
        // to 0 and `share_out` answers 0.
        extent.*main_.of = clamp_coord(used + share_out(inner_.*main_.of - clamp_coord(used)));
        for (const Item& item : items_) {
            extent.*cross_.of = std::max(extent.*cross_.of, item.outer(cross_));
        }
        place(corner, extent);
        return extent;
    }

private:
    struct Item {
        Object* object;
        Insets margins;
        Coord grow; ///< 0 once the item has its size

        // Valid only after the object has been sized in this pass.
        Coord outer(const Axis& axis) const {
            return object->size_.*axis.of + margins.total().*axis.of;
        }
    };

    Coord count() const { return static_cast<Coord>(items_.size()); }

    /// Sizes the growing items and answers how much they took. One that meets its minimum or
    /// maximum is served first, and the others share what is left.
    Coord share_out(Coord available) {
        Coord taken = 0;
        Coord weights = 0;
        for (const Item& item : items_) weights += item.grow;
        // Each round sizes one item and removes its weight, so the loop ends after as many rounds
        // as there are growing items.
        while (weights != 0) {
            const auto share = [&](const Item& item) {
                // The share is worked out from what is left, so rounding losses pass on to later
                // items: 100 among three equal weights gives 33, 33 and 34. If the fixed items
                // already overflow, the share is 0.
                return clamp_coord(std::max<int64_t>(available - taken, 0) * item.grow / weights);
            };
            const auto allowed = [&](const Item& item) {
                return limited(*item.object, main_, share(item), inner_.*main_.of);
            };
            // Looks for an item whose limits change its share. With 90 to share by weights 1 and
            // 2, a minimum of 80 on the second makes it take 80 instead of 60, and the first then
            // gets 10.
            auto next = std::find_if(items_.begin(), items_.end(), [&](const Item& item) {
                return item.grow != 0 && allowed(item) != share(item);
            });
            if (next == items_.end()) {
                next = std::find_if(items_.begin(), items_.end(),
                                    [](const Item& item) { return item.grow != 0; });
            }
            // The cross side stays unknown, so that `size` takes it from the style or the content.
            Point imposed{kUnknown, kUnknown};
            imposed.*main_.of = allowed(*next);
            size(*next->object, inner_, imposed);
            taken = clamp_coord(taken + imposed.*main_.of);
            weights -= std::exchange(next->grow, 0);
        }
        return taken;
    }

    void place(Point corner, Point extent) const {
        const auto spare = [&](const Axis& axis) {
            // A parent still measuring its content has nothing spare, so its items gather at the
            // start for now.
            return inner_.*axis.of == kUnknown ? 0 : inner_.*axis.of - extent.*axis.of;
        };
        // The spacing found here comes on top of the fixed gap, which `extent` already includes.
        const Spacing along = spread(parent_.get(prop::flex_main_place), spare(main_), count());
        // The whole track is placed as a single thing in the container; each item is then placed
        // within the track's thickness.
        const Coord track = spread(parent_.get(prop::flex_track_place), spare(cross_), 1).start;
        const FlexAlign cross_place = parent_.get(prop::flex_cross_place);

        Point pen;
        pen.*main_.of = along.start;
        for (const Item& item : items_) {
            pen.*cross_.of =
                track + spread(cross_place, extent.*cross_.of - item.outer(cross_), 1).start;
            // Translation goes into the offset but not into the pen, so it shifts the item without
            // moving its neighbours.
            for (const Axis* axis : kAxes) {
                item.object->offset_.*axis->of = corner.*axis->of + pen.*axis->of +
                                                 item.margins.before.*axis->of +
                                                 item.object->get(axis->translation);
            }
            pen.*main_.of = clamp_coord(pen.*main_.of + item.outer(main_) + gap_ + along.between);
        }
    }

    const Object& parent_;
    // Members are initialised in the order declared here: the axes read `flow_`, and `gap_` reads
    // `main_`, so each must follow what it reads.
    FlexFlow flow_;
    const Axis& main_;
    const Axis& cross_;
    Point inner_;
    Coord gap_;
    std::vector<Item> items_;
};

bool Object::is_width_set_by_layout() const {
    return grows(*this, false);
}

bool Object::is_height_set_by_layout() const {
    return grows(*this, true);
}

bool LayoutPass::run(Object& root) {
    // Looking at the root is enough, because `request_layout` marks all ancestors of a changed
    // object.
    if (!root.layout_stale_) return false;
    place_freely(root, {}, {root.display().width(), root.display().height()});
    // Comes after all sizing, so that event handlers find the whole tree laid out.
    settle(root);
    return true;
}

void LayoutPass::size(Object& object, Point room, Point imposed) {
    for (const Axis* axis : kAxes) {
        // Forgetting a room that no percentage uses makes the comparison below succeed when just
        // that room has changed. In the second round of a content-sized parent, unchanged children
        // thus return at once unless they use percentages or have a size imposed.
        if (!depends_on_room(object, *axis)) room.*axis->of = kUnknown;
    }
    if (!object.layout_stale_ && object.room_ == room && object.imposed_ == imposed) return;
    object.layout_stale_ = false;
    object.room_ = room;
    object.imposed_ = imposed;

    const Point insets = object.insets().total();
    Point& size = object.size_;
    Point inner;
    const auto set_size = [&](const Axis& axis, Coord value) {
        size.*axis.of = value;
        // Insets larger than the object leave an inner length of 0; a negative one could be
        // mistaken for unknown.
        inner.*axis.of = value == kUnknown ? kUnknown : std::max<Coord>(value - insets.*axis.of, 0);
    };
    for (const Axis* axis : kAxes) {
        // An imposed length replaces the stated one and is not limited again, as `share_out` has
        // already done that.
        set_size(*axis, imposed.*axis->of != kUnknown ? imposed.*axis->of
                                                      : stated_size(object, *axis, room.*axis->of));
    }
    // The width comes first, because text that wraps has a height only for a given width.
    for (const Axis* axis : kAxes) {
        if (size.*axis->of != kUnknown) continue;
        // While the width is open, text may spread up to the maximum width less the insets.
        const Coord width_limit = inner.x != kUnknown
                                      ? inner.x
                                      : limited(object, kHorizontal, max_coord, room.x) - insets.x;
        // Children and own content share the same space, so the larger of the two counts. Once the
        // width is set, the round for the height arranges the children again within it.
        const Coord needed =
            std::max(arrange(object, inner).*axis->of, object.own_size(width_limit).*axis->of);
        set_size(*axis, limited(object, *axis, needed + insets.*axis->of, room.*axis->of));
    }
    // This call gives the children their final places, and is the only one made when both sizes
    // were known from the start.
    arrange(object, inner);
    // Lets `settle` go down into this object; one that returned early above keeps its subtree out
    // of that walk.
    object.children_moved_ = true;
}

/// Sizes and places the children within `inner` and answers the size that they take.
Point LayoutPass::arrange(Object& parent, Point inner) {
    if (parent.children_.empty()) return {};
    // Offsets count from the parent's outer corner and leave scrolling out, which `Object::area`
    // adds later.
    const Point corner = parent.insets().before;
    Flex flex{parent, inner};
    Point extent;
    const auto include = [&extent](Point size) {
        extent = {std::max(extent.x, size.x), std::max(extent.y, size.y)};
    };
    for (Object* child : parent.children_) {
        if (!is_flex_item(*child) || !child->visible()) {
            // A hidden child takes no room, but has its size ready for whoever asks.
            const Point reach = place_freely(*child, corner, inner);
            if (child->visible() && !child->has_flag(Flag::Floating)) include(reach);
        } else {
            flex.add(*child);
        }
    }
    include(flex.arrange(corner));
    return extent;
}

/// Places a child by its alignment and position, and answers how far it reaches.
Point LayoutPass::place_freely(Object& child, Point corner, Point inner) {
    // The size has to come first, since centring and end alignment need the length.
    size(child, inner, {kUnknown, kUnknown});
    const auto alignment = static_cast<size_t>(child.get(prop::align));
    Point reach;
    for (const Axis* axis : kAxes) {
        const Coord anchor = axis->anchors[alignment];
        const Coord length = child.size_.*axis->of;
        const Coord position = child.get(axis->position);
        // For the middle, half the child is taken from half the room: 100 / 2 - 10 / 2 = 45.
        child.offset_.*axis->of = corner.*axis->of + inner.*axis->of * anchor / 2 -
                                  length * anchor / 2 + position + child.get(axis->translation);
        // Position adds to the reach only from the start edge: position 5, length 10 and a margin
        // of 2 after it reach 17. Translation never enlarges the parent.
        reach.*axis->of = (anchor == 0 ? position : 0) + length + child.margins().after.*axis->of;
    }
    return reach;
}

/// Tells the display and the objects what the layout has changed.
void LayoutPass::settle(Object& object) {
    const Area now = Area::at(object.offset_.x, object.offset_.y, object.size_.x, object.size_.y);
    const Area before = std::exchange(object.settled_, now);
    if (now != before) {
        const Area shown = object.area();
        // `before` is relative to the parent, so it is moved by the parent's place on screen. If
        // the object is now at 5 and shows at 25, an old place of 8 is redrawn at 28.
        object.display().invalidate(before.moved(shown.x1 - now.x1, shown.y1 - now.y1));
        object.invalidate();
    }
    if (std::exchange(object.children_moved_, false)) {
        // By index, because a handler may add children.
        for (size_t i = 0; i < object.children_.size(); ++i) settle(*object.children_[i]);
        if (object.scroll_ != Point{} && !object.has_flag(Flag::SnapCenter)) {
            // Content may have shrunk, so the scroll is brought back to the new limit, or to 0
            // when everything fits. Snapping may need to scroll further than that and is left
            // alone.
            const Point limit = object.scroll_limit();
            object.set_scroll({std::min(object.scroll_.x, std::max<Coord>(limit.x, 0)),
                               std::min(object.scroll_.y, std::max<Coord>(limit.y, 0))});
        }
    }
    // A mere move sends nothing. The event follows the children's own, so a handler sees them
    // settled.
    if (now.width() != before.width() || now.height() != before.height()) {
        object.send({EventCode::SizeChanged});
    }
}

} // namespace gfx
