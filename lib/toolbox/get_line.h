#pragma once

#include <cstddef>
#include <string>

enum GetLineError {
    GetLineErrorNone,
    GetLineErrorTooLong,
    GetLineErrorInterrupt, ///< Ctrl+C
    GetLineErrorEOF,       ///< Ctrl+D or the end of the input
};

struct GetLineResult {
    GetLineError error = GetLineErrorNone;
    std::string line; ///< Empty on any error.
};

/// Reads and echoes the calling thread's standard input up to a carriage return, which counts
/// towards `max_length`. Blocks.
GetLineResult get_line(size_t max_length);
