/// What the keys mean to every widget that offers a choice.
#pragma once

#include "applications/services/input/input.h"

enum class ListKey : uint8_t { None, Next, Previous, Select, Back };

/// Only short presses count. Up means the next entry, because that is how the encoder turns.
constexpr ListKey list_key(const InputEvent& event) {
    if (event.type != InputTypeShort) return ListKey::None;
    switch (event.key) {
    case InputKeyUp: return ListKey::Next;
    case InputKeyDown: return ListKey::Previous;
    case InputKeyOk:
    case InputKeyStart: return ListKey::Select;
    case InputKeyBack: return ListKey::Back;
    default: return ListKey::None;
    }
}

/// Moves the focus of a `gfx::Group`, or calls `select` with the member that has it, as a `Member`.
/// Answers whether the key is consumed, which it is in an empty group too.
template <typename Member, typename Group, typename Select>
bool navigate_group(Group& group, const InputEvent& event, Select select) {
    switch (list_key(event)) {
    case ListKey::Next: group.focus_next(); return true;
    case ListKey::Previous: group.focus_previous(); return true;
    case ListKey::Select:
        if (auto* focused = group.focused()) select(static_cast<Member*>(focused));
        return true;
    default: return false;
    }
}
