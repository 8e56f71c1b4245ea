#include "sim/core/console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "sim/core/options.h"
#include "sim/core/state_folder.h"

namespace sim {

Console::~Console() {
    flush();
    if (file_ >= 0) close(file_);
}

void Console::write(std::string_view bytes) {
    line_ += bytes;
    if (bytes.find('\n') != bytes.npos) flush();
}

void Console::flush() {
    if (line_.empty()) return;
    // Opened this late so that a start which fails leaves the last run's log alone.
    if (file_ < 0) {
        file_ =
            open(state_path("console.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    (void)!::write(file_, line_.data(), line_.size());

    // A reader that has stalled loses lines; the file has them all.
    pollfd terminal{STDOUT_FILENO, POLLOUT, 0};
    if (options().attached && poll(&terminal, 1, 0) == 1) {
        (void)!::write(STDOUT_FILENO, line_.data(), line_.size());
    }
    line_.clear();
}

} // namespace sim
