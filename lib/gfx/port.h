/// What the engine needs of the system around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace gfx {

class Font;

enum class LogLevel : uint8_t { Trace, Info, Warn, Error };

enum class FileResult : uint8_t { Ok, HardwareError };
enum class FileMode : uint8_t { Read, Write };
enum class Whence : uint8_t { Start, Current, End };

/// The file system. Every call gets `context` first; `open` and `dir_open` answer null on failure.
struct FileDriver {
    void* context = nullptr;
    void* (*open)(void* context, const char* path, FileMode mode) = nullptr;
    FileResult (*close)(void* context, void* file) = nullptr;
    /// Reading less than was asked for, at the end of the file, is no error.
    FileResult (*read)(void* context, void* file, std::span<uint8_t> data, size_t& done) = nullptr;
    FileResult (*write)(void* context, void* file, std::span<const uint8_t> data,
                        size_t& done) = nullptr;
    FileResult (*seek)(void* context, void* file, uint32_t offset, Whence whence) = nullptr;
    FileResult (*tell)(void* context, void* file, uint32_t& position) = nullptr;
    void* (*dir_open)(void* context, const char* path) = nullptr;
    FileResult (*dir_read)(void* context, void* dir, std::span<char> name) = nullptr;
    FileResult (*dir_close)(void* context, void* dir) = nullptr;
};

struct Port {
    uint32_t (*tick_ms)() = nullptr;
    void (*log)(LogLevel level, std::string_view line) = nullptr;
    /// The engine was misused. Does not return.
    void (*fail)() = nullptr;
    /// Asked before any allocation whose size comes from a file.
    size_t (*largest_free_block)() = nullptr;
    /// Runs `job`, which draws a frame, on the renderer's thread and waits for it.
    void (*render)(const std::function<void()>& job) = nullptr;
    const Font* default_font = nullptr;
};

/// Comes before everything else.
void init(const Port& port);
/// The driver is borrowed. Without one, no file can be opened.
void register_file_driver(const FileDriver& driver);

/// One cycle: the timers that are due, the animations, then each display that has changed. Call it
/// every few milliseconds with the engine's lock held. The lock itself belongs to the caller.
void run();

} // namespace gfx
