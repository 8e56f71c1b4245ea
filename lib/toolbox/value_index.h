#pragma once

#include <cstddef>
#include <span>
#include <string_view>

/// The index of the first entry equal to `value`, or `values.size()`. Null entries are skipped.
size_t value_index_string(std::string_view value, std::span<const char* const> values);

/// The entry of `to` at the index that `input` has in `from`, or null.
const char* value_index_map_string(std::span<const char* const> from,
                                   std::span<const char* const> to, std::string_view input);
