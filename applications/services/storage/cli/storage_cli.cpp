#include "applications/services/storage/cli/storage_cli.h"

#include <cinttypes>
#include <cstring>

#include "applications/services/power/power.h"
#include "applications/services/storage/cli/subcommands.h"
#include "lib/storage/dir_walk.h"
#include "lib/toolbox/file_digest.h"
#include "lib/toolbox/tar_archive.h"
#include "vesk_hal/nvm.h"

namespace {

constexpr const char* kVolumes[] = {"/bkp", "/ext"};
constexpr uint32_t kRebootNoticeMs = 100;

bool is_volume(std::string_view path) {
    return path == kVolumes[0] || path == kVolumes[1];
}

void print_entry(const std::string& name, const FileInfo& info) {
    if (file_info_is_dir(&info)) {
        printf("\t[D] %s\r\n", name.c_str());
    } else {
        printf("\t[F] %s %llub\r\n", name.c_str(), static_cast<unsigned long long>(info.size));
    }
}

void end_listing(FS_Error error, bool empty) {
    if (!storage_cli_print_error(error) && empty) puts("\tEmpty\r");
}

void print_volume_entry(const char* volume) {
    print_entry(volume + 1, {.flags = FileInfo::kDirectory});
}

void print_tree(Storage* storage, const char* folder) {
    const DirWalkPtr walk{dir_walk_alloc(storage)};
    DirWalkResult step = dir_walk_open(walk.get(), folder) ? DirWalkOK : DirWalkError;
    std::string path;
    FileInfo info;
    bool empty = true;
    while (step == DirWalkOK && (step = dir_walk_read(walk.get(), &path, &info)) == DirWalkOK) {
        print_entry(path, info);
        empty = false;
    }
    end_listing(step == DirWalkLast ? FSE_OK : dir_walk_get_error(walk.get()), empty);
}

std::optional<std::string> read_second_path(const StorageCliCall& call) {
    std::string path;
    if (args_read_probably_quoted_string_and_trim(&call.args, &path)) return path;
    storage_cli_print_usage();
    return std::nullopt;
}

/// Waits for "y" or "n".
bool is_confirmed(PipeSide* pipe) {
    while (const std::optional<char> answer = storage_cli_receive_byte(pipe)) {
        if (answer == 'y' || answer == 'Y') return true;
        if (answer == 'n' || answer == 'N') {
            puts("Cancelled.\r");
            break;
        }
    }
    return false;
}

void storage_cli_list(const StorageCliCall& call) {
    if (call.path == "/") {
        for (const char* volume : kVolumes) print_volume_entry(volume);
        return;
    }
    ScopedDir dir{call.storage, call.path.c_str()};
    bool empty = true;
    for (; const auto entry = dir.next(); empty = false) print_entry(entry->name, entry->info);
    end_listing(dir.error(), empty);
}

void storage_cli_tree(const StorageCliCall& call) {
    if (call.path != "/") return print_tree(call.storage, call.path.c_str());
    for (const char* volume : kVolumes) {
        print_volume_entry(volume);
        print_tree(call.storage, volume);
    }
}

void storage_cli_md5(const StorageCliCall& call) {
    const vesk::Owned<File, storage_file_free> file{storage_file_alloc(call.storage)};
    std::string digest;
    FS_Error error = FSE_OK;
    if (md5_string_calc_file(file.get(), call.path.c_str(), &digest, &error)) {
        printf("%s\r\n", digest.c_str());
    } else {
        storage_cli_print_error(error);
    }
}

void print_space(Storage* storage, const char* volume) {
    uint64_t total = 0;
    uint64_t free = 0;
    bool read_only = false;
    if (storage_cli_print_error(
            storage_common_fs_info(storage, volume, &total, &free, &read_only))) {
        return;
    }
    printf("Storage%s, %" PRIu32 "KiB total, %" PRIu32 "KiB free\r\n",
           read_only ? ", read-only" : "", static_cast<uint32_t>(total >> 10),
           static_cast<uint32_t>(free >> 10));
}

void storage_cli_stat(const StorageCliCall& call) {
    if (call.path == "/") {
        puts("Storage\r");
        return;
    }
    if (is_volume(call.path)) return print_space(call.storage, call.path.c_str());

    FileInfo info;
    if (storage_cli_print_error(storage_common_stat(call.storage, call.path.c_str(), &info))) {
        return;
    }
    if (file_info_is_dir(&info)) {
        puts("Directory\r");
    } else {
        printf("File, size: %llub\r\n", static_cast<unsigned long long>(info.size));
    }
}

void storage_cli_info(const StorageCliCall& call) {
    SDInfo info;
    if (storage_cli_print_error(storage_sd_info(call.storage, call.path.c_str(), &info))) return;
    printf("Label: %s\r\nType: %s\r\n", info.label, sd_api_get_fs_type_text(info.fs_type));
    printf("Total: %" PRIu32 "KiB\r\nFree: %" PRIu32 "KiB\r\nUsed: %" PRIu32 "KiB\r\n",
           info.kb_total, info.kb_free, info.kb_total - info.kb_free);
    printf("ID: %02x%s %s v%i.%i\r\n", info.manufacturer_id, info.oem_id, info.product_name,
           info.product_revision_major, info.product_revision_minor);
    printf("SN: %04" PRIx32 " %02i/%i\r\n", info.product_serial_number, info.manufacturing_month,
           info.manufacturing_year);
}

void storage_cli_timestamp(const StorageCliCall& call) {
    uint32_t timestamp = 0;
    if (storage_common_timestamp(call.storage, call.path.c_str(), &timestamp) == FSE_OK) {
        printf("Timestamp %" PRIu32 "\r\n", timestamp);
    } else {
        puts("Invalid arguments\r");
    }
}

template <FS_Error (*Operation)(Storage*, const char*)>
void on_one_path(const StorageCliCall& call) {
    storage_cli_print_error(Operation(call.storage, call.path.c_str()));
}

template <FS_Error (*Operation)(Storage*, const char*, const char*)>
void on_two_paths(const StorageCliCall& call) {
    if (const auto new_path = read_second_path(call)) {
        storage_cli_print_error(Operation(call.storage, call.path.c_str(), new_path->c_str()));
    }
}

void storage_cli_extract(const StorageCliCall& call) {
    const auto destination = read_second_path(call);
    if (!destination) return;
    const TarArchivePtr archive{tar_archive_alloc(call.storage)};
    if (!tar_archive_open(archive.get(), call.path.c_str(), TarOpenModeReadAuto)) {
        puts("Failed to open archive\r");
        return;
    }
    if (!storage_simply_mkpath(call.storage, destination->c_str())) {
        puts("Failed to create output path\r");
        return;
    }
    printf("Unpacking to %s\r\n", destination->c_str());
    tar_archive_set_file_callback(archive.get(), [](const char* name, bool is_directory) {
        printf("\t%s %s\r\n", is_directory ? "D" : "F", name);
        return true;
    });
    const uint32_t start = vesk_get_tick();
    const bool unpacked = tar_archive_unpack_to(archive.get(), destination->c_str());
    printf("Decompression %s in %" PRIu32 " ticks \r\n", unpacked ? "success" : "failed",
           vesk_get_tick() - start);
}

void storage_cli_format(const StorageCliCall& call) {
    // The service would erase the whole volume for any path on it, which the question would hide.
    if (!is_volume(std::string_view{call.path}.substr(0, call.path.find_last_not_of('/') + 1))) {
        storage_cli_print_error(FSE_INVALID_NAME);
        return;
    }
    printf("Formatting \"%s\", All data will be lost! Are you sure (y/n)?\r\n", call.path.c_str());
    if (!is_confirmed(call.pipe)) return;
    puts("Formatting, please wait...\r");
    if (!storage_cli_print_error(storage_sd_format(call.storage, call.path.c_str()))) {
        puts("Partition was successfully formatted.\r");
    }
}

void storage_cli_mkfs(const StorageCliCall& call) {
    printf("Creating filesystem on \"%s\". All data will be lost and device will be rebooted! "
           "Are you sure (y/n)?\r\n",
           call.path.c_str());
    if (!is_confirmed(call.pipe)) return;
    puts("Creating filesystem, please wait...\r");
    if (storage_cli_print_error(storage_sd_make_filesystem(call.storage, call.path.c_str()))) {
        return;
    }
    puts("Filesystem was successfully created.\r");
    vesk_hal_nvm_reset();
    puts("Rebooting...\r");
    vesk_delay_ms(kRebootNoticeMs);
    power_reboot(vesk::Record<Power>{"power"}.get(), PowerRebootNormal);
}

bool storage_cli_command_visible_debug() {
    return vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug);
}

struct StorageCliCommand {
    const char* command;
    const char* help;
    void (*impl)(const StorageCliCall& call);
    bool (*visible)() = [] { return true; };
};

const StorageCliCommand storage_cli_commands[] = {
    {"write_chunk",
     "read data from cli and append it to file, <args> should contain how many bytes you want to "
     "write",
     storage_cli_write_chunk},
    {"read_chunks",
     "read data from file and print file size and content to cli, <args> should contain how many "
     "bytes you want to read in block",
     storage_cli_read_chunks},
    {"list", "list files and dirs", storage_cli_list},
    {"md5", "md5 hash of the file", storage_cli_md5},
    {"stat", "info about file or dir", storage_cli_stat},
    {"info", "get FS info", storage_cli_info},
    {"tree", "list files and dirs, recursive", storage_cli_tree},
    {"read", "read text from file and print file size and content to cli", storage_cli_read},
    {"write", "read text from cli and append it to file, stops by ctrl+c", storage_cli_write},
    {"copy", "copy file to new file, <args> must contain new path",
     on_two_paths<storage_common_copy>},
    {"remove", "delete the file or directory", on_one_path<storage_common_remove>},
    {"rename", "move file to new file, <args> must contain new path",
     on_two_paths<storage_common_rename>},
    {"mkdir", "creates a new directory", on_one_path<storage_common_mkdir>},
    {"timestamp", "last modification timestamp", storage_cli_timestamp},
    {"extract", "extract tar archive to destination", storage_cli_extract},
    {"format", "format filesystem on specified partition", storage_cli_format},
    {"mkfs", "create filesystem, path must be \"/\"", storage_cli_mkfs,
     storage_cli_command_visible_debug},
};

} // namespace

void storage_cli_print_usage() {
    puts("Usage:\r");
    puts("storage <cmd> <path> <args>\r");
    puts("The path must start with /bkp or /ext\r");
    puts("Cmd list:\r");
    for (const StorageCliCommand& row : storage_cli_commands) {
        if (!row.visible()) continue;
        const char* const separator = std::strlen(row.command) <= 8 ? "\t\t" : "\t";
        printf("\t%s%s - %s\r\n", row.command, separator, row.help);
    }
}

bool storage_cli_print_error(FS_Error error) {
    if (error != FSE_OK) printf("Storage error: %s\r\n", storage_error_get_desc(error));
    return error != FSE_OK;
}

std::optional<char> storage_cli_receive_byte(PipeSide* pipe) {
    fflush(stdout);
    char byte = 0;
    return pipe_receive(pipe, &byte, 1) == 1 ? std::optional{byte} : std::nullopt;
}

void storage_command(PipeSide* pipe, std::string* args, void*) {
    std::string word;
    std::string path;
    if (args_read_string_and_trim(args, &word) &&
        args_read_probably_quoted_string_and_trim(args, &path)) {
        for (const StorageCliCommand& row : storage_cli_commands) {
            if (row.command != word || !row.visible()) continue;
            const vesk::Record<Storage> storage{RECORD_STORAGE};
            return row.impl({storage.get(), pipe, path, *args});
        }
    }
    storage_cli_print_usage();
}
