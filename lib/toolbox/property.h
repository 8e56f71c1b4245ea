#pragma once
/// Key/value listings such as the hardware information, with keys made of several parts.

#include <initializer_list>
#include <string_view>

using PropertyValueCallback = void (*)(const char* key, const char* value, bool last,
                                       void* context);

struct PropertyValueContext {
    PropertyValueCallback out = nullptr;
    char sep = '.';
    bool last = false; ///< Set it before the listing's final property.
    void* context = nullptr;
};

/// Hands one property to `ctx.out`; the key is `key_parts` joined by `ctx.sep`.
///
///     property_value_out(ctx, {"battery", "level"}, "%d", level);
[[gnu::format(printf, 3, 4)]] void
property_value_out(const PropertyValueContext& ctx,
                   std::initializer_list<std::string_view> key_parts, const char* format, ...);
