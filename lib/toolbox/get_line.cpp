/*
 * Reads a line character by character, echoing what it accepts, until a carriage return, an
 * interrupt or the end of the input.
 */
#include "lib/toolbox/get_line.h"

#include "lib/toolbox/text.h"
#include "lib/vesk/thread.h"

namespace {

constexpr char kCtrlC = 3;
constexpr char kCtrlD = 4;
constexpr char kEndOfInput = '\xFF';

} // namespace

GetLineResult get_line(size_t max_length) {
    std::string line;
    size_t count = 0;
    for (char c = '\0'; c != '\r'; ++count) {
        const bool has_come = vesk_thread_stdin_read(&c, 1, VeskWaitForever) == 1;
        if (!has_come || c == kEndOfInput || c == kCtrlD) return {GetLineErrorEOF, {}};
        if (c == kCtrlC) return {GetLineErrorInterrupt, {}};
        vesk_thread_stdout_write(&c, 1);
        vesk_thread_stdout_flush();
        // Characters past the limit are dropped but still counted. With a limit of 3, "ab" and its
        // return fit; "abc" makes 4 and fails.
        if (count < max_length) line += c;
    }
    if (count > max_length) return {GetLineErrorTooLong, {}};
    return {GetLineErrorNone, std::string{text_trim(line, "\r\n")}};
}
