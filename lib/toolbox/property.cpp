#include "lib/toolbox/property.h"

#include "lib/vesk/check.h"
#include "lib/vesk/string.h"

void property_value_out(const PropertyValueContext& ctx,
                        std::initializer_list<std::string_view> key_parts, const char* format,
                        ...) {
    vesk_check(ctx.out && format);
    std::string key;
    for (const std::string_view& part : key_parts) {
        if (&part != key_parts.begin()) key += ctx.sep;
        key += part;
    }

    va_list arguments;
    va_start(arguments, format);
    const std::string value = vesk::vformat(format, arguments);
    va_end(arguments);

    ctx.out(key.c_str(), value.c_str(), ctx.last, ctx.context);
}
