/// Routes standard output and input to the calling thread's own.
#include <cstdio>

#include "lib/vesk/string.h"
#include "lib/vesk/thread.h"

namespace {

int write_text(std::string_view text) {
    // An empty write would flush the line.
    return text.empty() ? 0 : static_cast<int>(vesk_thread_stdout_write(text.data(), text.size()));
}

} // namespace

extern "C" {

VESK_PRINTF(1, 0) int __wrap_vprintf(const char* format, va_list args) {
    return write_text(vesk::vformat(format, args));
}

VESK_PRINTF(1, 2) int __wrap_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = __wrap_vprintf(format, args);
    va_end(args);
    return length;
}

int __wrap_puts(const char* text) {
    const int length = write_text(text);
    return length + write_text("\n");
}

int __wrap_putchar(int character) {
    const auto byte = static_cast<char>(character);
    vesk_thread_stdout_write(&byte, 1);
    return static_cast<unsigned char>(byte);
}

int __wrap_putc(int character, FILE*) {
    return __wrap_putchar(character);
}

int __wrap_fflush(FILE* stream) {
    if (stream == stdout) vesk_thread_stdout_flush();
    return 0;
}

int __wrap_fgetc(FILE* stream) {
    char byte = 0;
    if (stream != stdin || vesk_thread_stdin_read(&byte, 1, VeskWaitForever) == 0) return EOF;
    return static_cast<unsigned char>(byte);
}

int __wrap_getc(FILE* stream) {
    return __wrap_fgetc(stream);
}

int __wrap_getchar() {
    return __wrap_fgetc(stdin);
}

} // extern "C"
