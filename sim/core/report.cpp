/*
 * Encodes text and floating-point numbers as JSON for `Report`.
 */
#include "sim/core/report.h"

#include <cmath>
#include <cstdio>

namespace sim {

std::string Report::encode(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        char escaped[8] = {c};
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < ' ') {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        }
        quoted += escaped;
    }
    return quoted + '"';
}

std::string Report::encode(double value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.10g", value);
    // JSON has no infinity or NaN, so the speed under `--speed max` reads `null`.
    return std::isfinite(value) ? digits : "null";
}

} // namespace sim
