/*
 * Keeps an ordered list of objects and moves the focus among them. Adding, removing and stepping
 * all change the focus through `focus`, which updates states, sends the events and scrolls. The
 * group doesn't own its members: each points back to it through `group_`, and list and pointer
 * have to change together.
 */
#include "lib/gfx/group.h"

#include "lib/gfx/engine.h"

namespace gfx {
namespace {

bool can_take_focus(const Object* object) {
    return object->visible() && !object->has_state(State::Disabled);
}

} // namespace

Group::~Group() {
    for (Object* member : members_) member->group_ = nullptr;
}

void Group::add(Object* object) {
    // An object belongs to one group at most; it has to be removed before it joins another.
    require(object != nullptr && object->group_ == nullptr);
    object->group_ = this;
    members_.push_back(object);
    if (focused_ == nullptr) focus(object);
}

void Group::remove(Object* object) {
    // Taken before the erasure, so the focus can pass to the member that moves up into the gap, or
    // to the last one. With A, B and C, removing a focused B focuses C, and removing a focused C
    // focuses B.
    const size_t index = focused_index();
    std::erase(members_, object);
    object->group_ = nullptr;
    if (focused_ == object) {
        // Cleared first, so that `focus` sees no previous object and sends the leaving one no
        // Defocused event.
        focused_ = nullptr;
        object->set_state(State::Focused, false);
        if (!members_.empty()) focus(members_[std::min(index, members_.size() - 1)]);
    }
}

void Group::focus(Object* object) {
    require(object != nullptr && object->group_ == this);
    // `focused_` changes before the events go out, so a handler already sees the new focus.
    // Focusing the same member again sends nothing but may still scroll to it.
    if (Object* previous = std::exchange(focused_, object); previous != object) {
        if (previous != nullptr) {
            previous->set_state(State::Focused, false);
            previous->send({EventCode::Defocused});
        }
        object->set_state(State::Focused);
        object->send({EventCode::Focused});
    }
    if (object->has_flag(Flag::ScrollOnFocus)) object->scroll_into_view(Animate::Yes);
}

void Group::focus_next() {
    for (size_t i = focused_index() + 1; i < members_.size(); ++i) {
        if (can_take_focus(members_[i])) return focus(members_[i]);
    }
}

void Group::focus_previous() {
    // The test comes before the decrement, so the search starts one before the focused member and
    // the unsigned index stops at 0.
    for (size_t i = focused_index(); i-- > 0;) {
        if (can_take_focus(members_[i])) return focus(members_[i]);
    }
}

size_t Group::focused_index() const {
    return static_cast<size_t>(std::find(members_.begin(), members_.end(), focused_) -
                               members_.begin());
}

} // namespace gfx
