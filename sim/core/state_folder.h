/// The folder that holds what a device remembers. Failures are `std::runtime_error`s with one
/// line for the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

/// Creates the folder if need be, and locks it against a second simulator.
void open_state_folder();

std::string state_path(std::string_view name);

/// A file that the build put beside the simulator, such as the factory card image.
std::string build_path(std::string_view name);

/// Replaces a state file, or reads it: nothing if it is not there.
void write_state_file(std::string_view name, std::span<const std::byte> content);
std::optional<std::string> read_state_file(std::string_view name);

/// Runs a program that the build put beside the simulator, and says whether it succeeded.
bool run_tool(std::string_view name, std::vector<std::string> arguments);

/// A state file of fixed size, mapped so that every store is kept even if the process is killed.
class PersistentMemory {
public:
    /// A new file is zero-filled and then given to `format`. One of another size is an error.
    PersistentMemory(std::string_view name, size_t size,
                     const std::function<void(std::span<std::byte>)>& format = {});
    ~PersistentMemory();
    PersistentMemory(const PersistentMemory&) = delete;
    PersistentMemory& operator=(const PersistentMemory&) = delete;

    std::span<std::byte> bytes() const { return bytes_; }

    /// The content as a trivially copyable structure.
    template <class T>
    T& as() const {
        return *reinterpret_cast<T*>(bytes_.data());
    }

private:
    std::span<std::byte> bytes_;
};

/// Notes a listening host port for `ports.json`.
void announce_port(std::string_view name, uint16_t port);
void write_ports_file();

} // namespace sim
