/*
 * Keeps the board's lasting state in files of one host folder and finds the tools that lie beside
 * the simulator. `open_state_folder` must come first, as it creates and locks the folder that the
 * others use. Small files are read and written as a whole, while `PersistentMemory` maps its file,
 * so changes to the bytes need no separate saving. Failures are mostly thrown as exceptions with a
 * message for the user.
 */
#include "sim/core/state_folder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "sim/core/options.h"
#include "sim/core/report.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

Report ports;

// The default argument is evaluated at each call, so it reads `errno` at that moment. Errors
// reported in another way are passed explicitly.
[[noreturn]] void fail(const std::string& what, int error = errno) {
    throw std::runtime_error{what + ": " + std::strerror(error)};
}

/// Whoever looks finds the whole file or none.
void write_whole(const std::string& path, std::string_view content) {
    // The draft lies in the same folder because `rename` replaces a file in one step only within a
    // file system.
    const std::string draft = path + ".new";
    if (!(std::ofstream{draft, std::ios::binary} << content << std::flush) ||
        rename(draft.c_str(), path.c_str()) != 0)
        fail("cannot write " + path);
}

} // namespace

void open_state_folder() {
    const std::string& folder = options().state;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) fail("cannot use " + folder + " as the state folder", error.value());

    // Left open: the lock ends with the process, however that ends.
    const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) fail("cannot open the state folder " + folder);
    // `LOCK_NB` makes a second simulator fail at once instead of waiting. Thanks to `O_CLOEXEC`,
    // tools started by `run_tool` do not inherit the handle and cannot prolong the lock.
    if (flock(handle, LOCK_EX | LOCK_NB) != 0) {
        throw std::runtime_error{"the state folder " + folder + " is in use by another simulator"};
    }
}

std::string state_path(std::string_view name) {
    return fs::path{options().state} / name;
}

std::string build_path(std::string_view name) {
    Dl_info board;
    // `ports` serves merely as an address inside the loaded binary, whose file name `dladdr` looks
    // up.
    dladdr(&ports, &board);
    return fs::absolute(board.dli_fname).parent_path() / name;
}

void write_state_file(std::string_view name, std::span<const std::byte> content) {
    std::ofstream file{state_path(name), std::ios::binary};
    file.write(reinterpret_cast<const char*>(content.data()), std::ssize(content));
    // A failed open or write leaves its mark on the stream, so this one check covers them too.
    if (!file.flush()) throw std::runtime_error{"cannot write " + state_path(name)};
}

std::optional<std::string> read_state_file(std::string_view name) {
    std::ifstream file{state_path(name), std::ios::binary};
    // A missing file gives no value, unlike an empty one, which gives an empty string.
    if (!file) return {};
    return std::string{std::istreambuf_iterator<char>{file}, {}};
}

bool run_tool(std::string_view name, std::vector<std::string> arguments) {
    std::string tool = build_path(name);
    std::vector<char*> argv{tool.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    // `posix_spawn` returns its error number, so `errno` is not consulted.
    if (const int error = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ)) {
        throw std::system_error{error, std::generic_category(), "cannot run " + tool};
    }
    int status = 0;
    // A signal may interrupt the wait, which is then repeated. A status of 0 means that the tool
    // exited by itself with code 0.
    return TEMP_FAILURE_RETRY(waitpid(child, &status, 0)) == child && status == 0;
}

PersistentMemory::PersistentMemory(std::string_view name, size_t size,
                                   const std::function<void(std::span<std::byte>)>& format) {
    const std::string path = state_path(name);
    if (!fs::exists(path)) {
        std::vector<std::byte> fresh(size);
        if (format) format(fresh);
        // Writing by way of a draft matters here: a file cut short by a crash would fail the size
        // check at the next start.
        write_whole(path, {reinterpret_cast<const char*>(fresh.data()), size});
    }
    std::error_code error;
    // If the size cannot be read, `file_size` returns the largest value, which ends in the same
    // exception.
    if (fs::file_size(path, error) != size) {
        throw std::runtime_error{path + " is damaged: it should hold " + std::to_string(size) +
                                 " bytes"};
    }

    const int file = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (file < 0) fail("cannot open " + path);
    // `MAP_SHARED` carries each change into the file, and the mapping outlives the descriptor
    // closed below.
    void* const memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    close(file);
    if (memory == MAP_FAILED) fail("cannot map " + path);
    bytes_ = {static_cast<std::byte*>(memory), size};
}

PersistentMemory::~PersistentMemory() {
    munmap(bytes_.data(), bytes_.size());
}

void announce_port(std::string_view name, uint16_t port) {
    ports.add(name, port);
}

// Includes only the ports announced so far, so call it after the last `announce_port`.
void write_ports_file() {
    write_whole(state_path("ports.json"), ports.json() + '\n');
}

} // namespace sim
