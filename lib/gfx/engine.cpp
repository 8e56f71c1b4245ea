/*
 * Connects the engine to its platform: it keeps the port and the file driver, runs the cycle and
 * reads files into memory. `run` takes the time once and passes it to timers, then animations,
 * then displays, so that what the first two change is in the frame drawn in the same cycle.
 */
#include "lib/gfx/engine.h"

#include "lib/gfx/display.h"
#include "lib/gfx/timer.h"

#include <string>

namespace gfx {
namespace {

/// What a file may not take of the largest free block.
constexpr size_t kHeapReserve = 128 * 1024;

Port the_port;
const FileDriver* file_driver = nullptr;

// Closes its handle when it goes out of scope. The handle is null if no driver is registered or
// the file did not open; `size` checks for that but `read` does not, so `size` has to succeed
// first.
class InputFile {
public:
    explicit InputFile(const char* path)
        : handle_{file_driver != nullptr
                      ? file_driver->open(file_driver->context, path, FileMode::Read)
                      : nullptr} {}
    ~InputFile() {
        if (handle_ != nullptr) file_driver->close(file_driver->context, handle_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::optional<uint32_t> size() const {
        uint32_t size = 0;
        // Ends by seeking back to the start, because `read` goes on from the current position.
        if (handle_ == nullptr || !seek(Whence::End) ||
            file_driver->tell(file_driver->context, handle_, size) != FileResult::Ok ||
            !seek(Whence::Start)) {
            return std::nullopt;
        }
        return size;
    }

    bool read(std::span<uint8_t> data) const {
        size_t done = 0;
        // A short read counts as a failure.
        return file_driver->read(file_driver->context, handle_, data, done) == FileResult::Ok &&
               done == data.size();
    }

private:
    bool seek(Whence whence) const {
        return file_driver->seek(file_driver->context, handle_, 0, whence) == FileResult::Ok;
    }

    void* handle_;
};

} // namespace

void init(const Port& port) {
    the_port = port;
}

void register_file_driver(const FileDriver& driver) {
    // Only the address is kept, so the driver must outlive its use.
    file_driver = &driver;
}

void run() {
    const uint32_t now = the_port.tick_ms();
    Timer::run_due(now);
    run_animations(now);
    Display::refresh_due(now);
}

const Port& port() {
    return the_port;
}

void warn(std::string_view message, std::string_view path) {
    if (the_port.log != nullptr) the_port.log(LogLevel::Warn, std::string{message}.append(path));
}

bool can_afford(uint64_t bytes) {
    // A file of 64 KiB needs a free block of 192 KiB.
    return bytes + kHeapReserve <= the_port.largest_free_block();
}

std::optional<std::vector<uint8_t>> read_file_start(const char* path, size_t size) {
    const InputFile file{path};
    const std::optional<uint32_t> available = file.size();
    if (!available || *available == 0) return std::nullopt;
    // `read_file` passes SIZE_MAX, which this cuts to the whole file. The result is checked before
    // the vector allocates it.
    size = std::min<size_t>(size, *available);
    if (!can_afford(size)) return std::nullopt;
    std::vector<uint8_t> bytes(size);
    if (!file.read(bytes)) return std::nullopt;
    return bytes;
}

std::optional<std::vector<uint8_t>> read_file(const char* path) {
    return read_file_start(path, SIZE_MAX);
}

} // namespace gfx
