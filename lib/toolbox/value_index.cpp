#include "lib/toolbox/value_index.h"

#include "lib/vesk/check.h"

size_t value_index_string(std::string_view value, std::span<const char* const> values) {
    for (size_t index = 0; index < values.size(); ++index) {
        if (values[index] && value == values[index]) return index;
    }
    return values.size();
}

const char* value_index_map_string(std::span<const char* const> from,
                                   std::span<const char* const> to, std::string_view input) {
    vesk_check(from.size() == to.size());
    const size_t index = value_index_string(input, from);
    return index < to.size() ? to[index] : nullptr;
}
