#include "applications/services/update_cli/update_cli.h"
#include "lib/toolbox/tar_archive.h"

#include <cinttypes>
#include <cstdio>

namespace {

struct TarCall {
    Storage* storage;
    TarArchive* archive;
    const char* archive_path;
    const char* folder;
};

bool fail(const std::string& reason) {
    printf("\033[31mError: %s\r\n\033[0m", reason.c_str());
    return false;
}

bool timed(const char* name, const std::function<bool()>& work) {
    const uint32_t start = vesk_get_tick();
    const bool success = work();
    printf("%s %s in %" PRIu32 " ms \r\n", name,
           success ? "\33[32msuccess\33[0m" : "\33[31mfailed\33[0m", vesk_get_tick() - start);
    return success;
}

bool compress(const TarCall& call) {
    if (!storage_dir_exists(call.storage, call.folder)) {
        return fail(vesk::format("Source directory does not exist: %s", call.folder));
    }
    if (!tar_archive_open(call.archive, call.archive_path, TarOpenModeWrite)) {
        return fail("Failed to open archive for writing");
    }
    printf("Compressing directory %s to %s\r\n", call.folder, call.archive_path);
    return timed("Compression", [&] {
        return tar_archive_add_dir(call.archive, call.folder, "") &&
               tar_archive_finalize(call.archive);
    });
}

bool extract(const TarCall& call) {
    if (!storage_simply_mkpath(call.storage, call.folder)) {
        return fail(vesk::format("Failed to create directory: %s", call.folder));
    }
    if (!tar_archive_open(call.archive, call.archive_path, TarOpenModeReadAuto)) {
        return fail("Failed to open archive for reading");
    }
    printf("Extracting archive %s to %s\r\n", call.archive_path, call.folder);
    return timed("Decompression", [&] { return tar_archive_unpack_to(call.archive, call.folder); });
}

struct TarCliCommand {
    const char* name;
    const char* description;
    const char* archive_role;
    const char* folder_role;
    bool (*run)(const TarCall& call);
};

constexpr TarCliCommand tar_cli_commands[] = {
    {"c",
     "Compress directory to tar archive, <path> is the destination path, <args> is the source "
     "directory",
     "Destination archive", "Source directory", compress},
    {"x",
     "Extract files from tar archive, <path> is the tar file path, <args> is the destination "
     "directory",
     "Source archive", "Destination directory", extract},
};

bool check_path(const char* role, const std::string& path) {
    return path.starts_with("/ext/") || path.starts_with("/bkp/") ||
           fail(vesk::format("%s '%s' must start with /ext/ or /bkp/", role, path.c_str()));
}

bool run(const TarCliCommand& command, const std::string& path, const std::string& folder) {
    if (!check_path(command.archive_role, path) || !check_path(command.folder_role, folder)) {
        printf("Example: tar %s /ext/backup.tar /ext/mydir\r\n", command.name);
        return false;
    }
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    const TarArchivePtr archive{tar_archive_alloc(storage.get())};
    return command.run({storage.get(), archive.get(), path.c_str(), folder.c_str()});
}

void print_usage() {
    puts("Usage:\r");
    puts("tar <cmd> <path> <args>\r");
    puts("The path must start with /bkp or /ext\r");
    puts("Cmd list:\r");
    for (const TarCliCommand& command : tar_cli_commands) {
        printf("\t%s\t - %s\r\n", command.name, command.description);
    }
}

} // namespace

void tar_command(PipeSide*, std::string* args, void*) {
    std::string name;
    std::string path;
    if (args_read_string_and_trim(args, &name) &&
        args_read_probably_quoted_string_and_trim(args, &path)) {
        for (const TarCliCommand& command : tar_cli_commands) {
            if (name != command.name) continue;
            printf("RET: %d\r\n", run(command, path, *args) ? 0 : 1);
            return;
        }
    }
    print_usage();
}
