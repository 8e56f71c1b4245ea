/// How the readers of profiles and snapshots fill one field. Each says whether the value was there.
#pragma once

#include "lib/toolbox/json.h"

#include <span>

/// Numbers lose their fraction and saturate.
template <typename T>
bool read_field(T& field, JsonView json) {
    std::optional<T> value;
    if constexpr (std::same_as<T, bool>) {
        value = json.as_bool();
    } else if constexpr (std::same_as<T, int>) {
        value = json.as_int();
    } else if constexpr (std::same_as<T, uint32_t>) {
        value = json.as_uint32();
    } else {
        value = json.as_int64();
    }
    field = value.value_or(field);
    return value.has_value();
}

/// A text that is too long is cut between two UTF-8 characters.
inline bool read_text(std::span<char> field, JsonView json) {
    const std::optional<std::string_view> text = json.as_string();
    if (!text) return false;
    size_t length = std::min(text->size(), field.size() - 1);
    while (length > 0 && length < text->size() && ((*text)[length] & 0xC0) == 0x80) --length;
    field[text->copy(field.data(), length)] = '\0';
    return true;
}
