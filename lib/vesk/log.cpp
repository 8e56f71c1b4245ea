#include <cstring>
#include <forward_list>

#include "lib/vesk/internal.h"

namespace {

struct LevelDescription {
    const char* str;
    const char* letter;
    const char* color;
};

/// Indexed by `VeskLogLevel`.
constexpr std::array<LevelDescription, 7> VESK_LOG_LEVEL_DESCRIPTIONS{{
    {"default", " ", "\033[0m"},
    {"none", " ", "\033[0m"},
    {"error", "E", "\033[0;31m"},
    {"warn", "W", "\033[0;33m"},
    {"info", "I", "\033[0;32m"},
    {"debug", "D", "\033[0;34m"},
    {"trace", "T", "\033[0;35m"},
}};

struct VeskLogParams {
    VeskLogLevel log_level = VeskLogLevelInfo;
    /// Recursive, so that a handler may log.
    vesk::Mutex mutex{VeskMutexTypeRecursive};
    /// Newest first.
    std::forward_list<VeskLogHandler> tx_handlers;
};

VeskLogParams* params = nullptr;

void write_to_handlers(const uint8_t* data, size_t size) {
    for (const VeskLogHandler& handler : params->tx_handlers) {
        handler.callback(data, size, handler.context);
    }
}

void put_number(uint32_t value, uint32_t base) {
    std::array<char, 11> digits{};
    char* first = &digits.back();
    do {
        *--first = "0123456789abcdef"[value % base];
    } while (value /= base);
    vesk_log_puts(first);
}

} // namespace

void vesk_log_init() {
    params = new VeskLogParams;
}

bool vesk_log_add_handler(VeskLogHandler handler) {
    vesk_check(handler.callback);
    const vesk::Lock lock{params->mutex};
    for (const VeskLogHandler& other : params->tx_handlers)
        if (other == handler) return false;
    params->tx_handlers.push_front(handler);
    return true;
}

bool vesk_log_remove_handler(VeskLogHandler handler) {
    const vesk::Lock lock{params->mutex};
    return params->tx_handlers.remove(handler) > 0;
}

void vesk_log_tx(const uint8_t* data, size_t size) {
    if (!params) return;
    if (vesk_kernel_is_irq_or_masked()) {
        if (!params->mutex.owner()) write_to_handlers(data, size);
        return;
    }
    const vesk::Lock lock{params->mutex};
    write_to_handlers(data, size);
}

void vesk_log_puts(const char* text) {
    vesk_check(text);
    vesk_log_tx(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

void vesk_log_putu32(uint32_t value) {
    put_number(value, 10);
}

void vesk_log_puthex32(uint32_t value) {
    put_number(value, 16);
}

void vesk_log_print_format(VeskLogLevel level, const char* tag, const char* format, ...) {
    if (!params || level > params->log_level || vesk_kernel_is_irq_or_masked()) return;
    const vesk::TryLock lock{params->mutex, kernel::running() ? VeskWaitForever : 0};
    if (!lock) return;

    const LevelDescription& style = VESK_LOG_LEVEL_DESCRIPTIONS[level];
    vesk_log_puts(vesk::format("%" PRIu32 " %s[%s][%s] \033[0m", vesk_get_tick(), style.color,
                               style.letter, tag)
                      .c_str());
    va_list args;
    va_start(args, format);
    vesk_log_puts(vesk::vformat(format, args).c_str());
    va_end(args);
    vesk_log_puts("\r\n");
}

void vesk_log_set_level(VeskLogLevel level) {
    vesk_check(level <= VeskLogLevelTrace);
    params->log_level = level == VeskLogLevelDefault ? VeskLogLevelInfo : level;
}

VeskLogLevel vesk_log_get_level() {
    return params->log_level;
}

bool vesk_log_level_to_string(VeskLogLevel level, const char** out) {
    if (level > VeskLogLevelTrace) return false;
    *out = VESK_LOG_LEVEL_DESCRIPTIONS[level].str;
    return true;
}

bool vesk_log_level_from_string(const char* text, VeskLogLevel* out) {
    for (uint8_t level = 0; level <= VeskLogLevelTrace; ++level) {
        if (std::strcmp(text, VESK_LOG_LEVEL_DESCRIPTIONS[level].str) != 0) continue;
        *out = static_cast<VeskLogLevel>(level);
        return true;
    }
    return false;
}
