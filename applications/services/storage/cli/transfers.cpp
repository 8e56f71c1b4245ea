#include <algorithm>
#include <vector>

#include "applications/services/storage/cli/subcommands.h"
#include "lib/toolbox/strint.h"

namespace {

constexpr size_t kTypedPieceSize = 512;
constexpr size_t kChunkPieceSize = 1024;
constexpr char kCtrlC = 3;

std::optional<uint32_t> read_count(const StorageCliCall& call) {
    uint32_t count = 0;
    if (strint_to_uint32(call.args.c_str(), nullptr, &count, 10) == StrintParseNoError) {
        return count;
    }
    storage_cli_print_usage();
    return std::nullopt;
}

/// Opens the file and prints its size, or the error.
ScopedFile open_to_send(const StorageCliCall& call) {
    ScopedFile file{call.storage, call.path.c_str()};
    if (!storage_cli_print_error(file.error())) {
        printf("Size: %llu\r\n", static_cast<unsigned long long>(file.size()));
    }
    return file;
}

/// Sends `size` raw bytes. False if the file, with its error printed, or the pipe gives out first.
bool send_bytes(const StorageCliCall& call, ScopedFile& file, uint64_t size) {
    std::vector<uint8_t> buffer(kChunkPieceSize);
    fflush(stdout);
    while (size > 0) {
        const auto piece = static_cast<size_t>(std::min<uint64_t>(size, buffer.size()));
        if (file.read(buffer.data(), piece) != piece) {
            storage_cli_print_error(file.error() == FSE_OK ? FSE_INTERNAL : file.error());
            return false;
        }
        if (pipe_send(call.pipe, buffer.data(), piece) != piece) return false;
        size -= piece;
    }
    return true;
}

/// Has `receive(file)` append to the file, and prints what went wrong with that, the close
/// included.
template <class Receive>
bool append_to_file(const StorageCliCall& call, Receive receive) {
    ScopedFile file{call.storage, call.path.c_str(), FSAM_WRITE, FSOM_OPEN_APPEND};
    if (storage_cli_print_error(file.error())) return false;
    receive(file);
    if (file.error() == FSE_OK) file.close();
    storage_cli_print_error(file.error());
    return true;
}

/// False when a failed write has ended it while the text may still be coming.
bool receive_typed_text(PipeSide* pipe, ScopedFile& file) {
    puts("Just write your text data. New line by Ctrl+Enter, exit by Ctrl+C.\r");
    std::string pending;
    while (const std::optional<char> byte = storage_cli_receive_byte(pipe)) {
        if (*byte == kCtrlC) {
            file.write(pending);
            break;
        }
        putchar(*byte);
        pending += *byte;
        if (pending.size() == kTypedPieceSize && !file.write(std::exchange(pending, {}))) {
            return false;
        }
    }
    return true;
}

/// The shell would run the rest of a pasted text as commands.
void discard_typed_text(PipeSide* pipe) {
    puts("Nothing more is stored, exit by Ctrl+C.\r");
    while (storage_cli_receive_byte(pipe).value_or(kCtrlC) != kCtrlC) {
    }
}

void receive_raw_bytes(PipeSide* pipe, ScopedFile& file, size_t size) {
    puts("Ready\r");
    fflush(stdout);
    std::vector<uint8_t> buffer(kChunkPieceSize);
    while (size > 0) {
        const size_t piece = std::min(size, buffer.size());
        if (pipe_receive(pipe, buffer.data(), piece) != piece) return;
        // The host sends on after a failed write, and the shell would run the rest as commands.
        if (file.error() == FSE_OK) file.write(buffer.data(), piece);
        size -= piece;
    }
}

} // namespace

void storage_cli_read(const StorageCliCall& call) {
    if (ScopedFile file = open_to_send(call)) {
        send_bytes(call, file, file.size());
        puts("\r");
    }
}

void storage_cli_read_chunks(const StorageCliCall& call) {
    const std::optional<uint32_t> block_size = read_count(call);
    if (!block_size) return;
    ScopedFile file = open_to_send(call);
    if (!file) return;
    for (uint64_t left = *block_size == 0 ? 0 : file.size(); left > 0;) {
        puts("\r\nReady?\r");
        const uint64_t block = std::min<uint64_t>(left, *block_size);
        if (!storage_cli_receive_byte(call.pipe) || !send_bytes(call, file, block)) break;
        left -= block;
    }
    puts("\r");
}

void storage_cli_write(const StorageCliCall& call) {
    bool has_ended = true;
    const auto receive = [&](ScopedFile& file) { has_ended = receive_typed_text(call.pipe, file); };
    if (!append_to_file(call, receive)) return;
    if (!has_ended) discard_typed_text(call.pipe);
    puts("\r");
}

void storage_cli_write_chunk(const StorageCliCall& call) {
    if (const std::optional<uint32_t> size = read_count(call)) {
        append_to_file(call, [&](ScopedFile& file) { receive_raw_bytes(call.pipe, file, *size); });
    }
}
