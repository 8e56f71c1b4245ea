/// Mongoose's clock, random numbers and log.

#include "lib/network/mongoose_port.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/random.h"

#include <mongoose.h>

namespace {

struct LevelStyle {
    const char* colour;
    const char* letter;
};

constexpr LevelStyle kLevelStyles[] = {
    {"\033[0m", " "},    {"\033[0;31m", "E"}, {"\033[0;32m", "I"},
    {"\033[0;34m", "D"}, {"\033[0;35m", "T"},
};

} // namespace

void mg_init_early() {
    mg_log_set(MG_LL_INFO);
}

/// Counts the tick's wraps, which it sees because the servers' managers turn every second.
uint64_t mg_millis() {
    static uint64_t millis = 0;
    const vesk::CriticalSection critical;
    millis += vesk_get_tick() - static_cast<uint32_t>(millis);
    return millis;
}

bool mg_random(void* buffer, size_t size) {
    if (size > 0) vesk_hal_random_fill_buf(static_cast<uint8_t*>(buffer), size);
    return true;
}

void mg_log_prefix(int level, const char* /*file*/, int line, const char* function) {
    const LevelStyle& style =
        kLevelStyles[level >= MG_LL_ERROR && level <= MG_LL_VERBOSE ? level : 0];
    vesk_log_puts(vesk::format("%" PRIu32 " %s[%s][Mongoose] \033[0m%s:%d ", vesk_get_tick(),
                               style.colour, style.letter, function, line)
                      .c_str());
}

void mg_log(const char* format, ...) {
    // Mongoose has conversions of its own, so only its formatter can read these formats.
    std::string text;
    const auto append = [](char c, void* out) { static_cast<std::string*>(out)->push_back(c); };
    va_list args;
    va_start(args, format);
    mg_vxprintf(append, &text, format, &args);
    va_end(args);
    vesk_log_puts((text + "\r\n").c_str());
}
