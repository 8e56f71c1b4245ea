/*
 * Moves an object's children by changing its scroll, at once or animated. The public calls bring
 * the layout up to date, work out a target and hand it to scroll_to, which either sets it or
 * starts an animation; both ways end in set_scroll, where the redraw and the Scroll event come
 * from. Child offsets do not include the scroll.
 */
#include "lib/gfx/engine.h"

namespace gfx {
namespace {

constexpr std::string_view kScrollAnimation = "gfx-scroll";
constexpr uint32_t kScrollDurationMs = 300;
constexpr int32_t kScrollSteps = 1024;

/// The scroll nearest to `scroll` that shows `size` pixels from `start` between the insets of a
/// view. What is too large shows its start.
Coord scroll_to_show(Coord scroll, Coord start, Coord size, Coord view_start, Coord view_end) {
    // With a view from 0 to 100, 20 pixels from 150 need a scroll of 70. For 200 pixels from 50
    // the end asks for 150, but the start caps it at 50.
    return std::min(std::max(scroll, start + size - view_end), start - view_start);
}

Point bounded(Point scroll, Point limit) {
    // The limit is negative when the content is smaller than the view, and std::clamp needs an
    // upper bound no lower than 0.
    return {std::clamp<Coord>(scroll.x, 0, std::max<Coord>(limit.x, 0)),
            std::clamp<Coord>(scroll.y, 0, std::max<Coord>(limit.y, 0))};
}

} // namespace

Point Object::scroll_limit() const {
    const auto [before, after] = insets();
    Point end = before;
    for (const Object* child : children_) {
        if (child->visible() && !child->has_flag(Flag::Floating)) {
            const Point margin = child->margins().after;
            end.x = std::max(end.x, child->offset_.x + child->size_.x + margin.x);
            end.y = std::max(end.y, child->offset_.y + child->size_.y + margin.y);
        }
    }
    return {end.x + after.x - size_.x, end.y + after.y - size_.y};
}

Coord Object::scroll_bottom() const {
    return std::max<Coord>(scroll_limit().y, 0) - scroll_.y;
}

void Object::scroll_by_bounded(Coord dx, Coord dy, Animate animate) {
    update_layout();
    // A positive `dx` or `dy` moves the content right or down, which lowers the scroll.
    scroll_to(bounded({scroll_.x - dx, scroll_.y - dy}, scroll_limit()), animate);
}

void Object::scroll_to_y(Coord y, Animate animate) {
    update_layout();
    scroll_to(bounded({scroll_.x, y}, scroll_limit()), animate);
}

void Object::scroll_into_view(Animate animate) {
    if (parent_ == nullptr || !parent_->has_flag(Flag::Scrollable)) return;
    update_layout();
    const auto [before, after] = parent_->insets();
    const Point end{parent_->size_.x - after.x, parent_->size_.y - after.y};
    const Point now = parent_->scroll_;
    Point target = bounded({scroll_to_show(now.x, offset_.x, size_.x, before.x, end.x),
                            scroll_to_show(now.y, offset_.y, size_.y, before.y, end.y)},
                           parent_->scroll_limit());
    if (parent_->has_flag(Flag::SnapCenter)) {
        // Replaces the bounded value, so that the first and last child can reach the middle too:
        // one of height 20 at offset 0 in a view of 100 gives -40.
        target.y = offset_.y + size_.y / 2 - (before.y + end.y) / 2;
    }
    parent_->scroll_to(target, animate);
}

void Object::scroll_to(Point target, Animate animated) {
    // An animation still running would overwrite the new position at its next step.
    stop_animation(kScrollAnimation);
    if (target == scroll_) return;
    Animation animation{.to = kScrollSteps, .duration = kScrollDurationMs, .path = ease_out};
    send({.code = EventCode::ScrollBegin,
          .animation = animated == Animate::Yes ? &animation : nullptr});
    // Looked at after the event, since a handler is given the animation and its timing may have
    // become zero.
    if (animated == Animate::No || animation.delay + animation.duration == 0) {
        set_scroll(target);
        return;
    }
    animation.apply = [this, start = scroll_, target](int32_t step) {
        const auto between = [step](Coord from, Coord to) {
            return clamp_coord(from + int64_t{to - from} * step / kScrollSteps);
        };
        set_scroll({between(start.x, target.x), between(start.y, target.y)});
    };
    animate(kScrollAnimation, std::move(animation));
}

void Object::set_scroll(Point scroll) {
    // Steps that round to the same position cause neither a redraw nor an event.
    if (std::exchange(scroll_, scroll) != scroll) {
        invalidate();
        send({EventCode::Scroll});
    }
}

} // namespace gfx
