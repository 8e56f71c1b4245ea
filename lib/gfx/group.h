#pragma once

#include "lib/gfx/object.h"

namespace gfx {

/// Objects of which one has the focus: `State::Focused`, with the events Focused and Defocused.
/// The focus stops at both ends. A destroyed object leaves its group. Needs the engine's lock.
class Group {
public:
    Group() = default;
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    /// The first member gets the focus.
    void add(Object* object);
    void remove(Object* object);
    void focus(Object* object);
    /// Both pass over hidden and disabled members.
    void focus_next();
    void focus_previous();

    /// Null in an empty group.
    Object* focused() const { return focused_; }
    /// The number of members when nothing has the focus.
    size_t focused_index() const;
    const std::vector<Object*>& members() const { return members_; }

private:
    std::vector<Object*> members_;
    Object* focused_ = nullptr;
};

} // namespace gfx
