/*
 * The shell command that keeps the co-processor's block in one file on the `/bkp` volume. Its
 * first word picks an entry from a table, whose function joins a transfer with a file operation:
 * creating, restoring or comparing. Results are printed in colour with a `RET` code, 0 for
 * success. An existing backup is never overwritten; it has to be removed first.
 */
#include "applications/system/crypto_backup/crypto_backup_cli.h"

#include "applications/system/crypto_backup/crypto_backup.h"
#include "lib/storage/scoped_file.h"
#include "lib/vesk/vesk.h"

#include <cstdio>

namespace {

constexpr char TAG[] = "CryptoBackup";

constexpr char kPath[] = "/bkp/crypto_backup.bin";

bool create_file(ByteView block) {
    const vesk::Record<Storage> storage{"storage"};
    // Fails if the file exists, so a good backup cannot be replaced by accident.
    ScopedFile file{storage.get(), kPath, FSAM_WRITE, FSOM_CREATE_NEW};
    if (!file) {
        VESK_LOG_E(TAG, "%s",
                   file.error() == FSE_EXIST ? "File already exists" : "Failed to open file");
        return false;
    }
    const bool is_written = file.write(block);
    // `close` comes first so that it runs even after a failed write; the file must be closed
    // before it is removed. A failing close counts as a failed write.
    if (file.close() && is_written) return true;

    // A partial backup would be in the way of the next attempt.
    VESK_LOG_E(TAG, "Failed to write data to file");
    storage_common_remove(storage.get(), kPath);
    return false;
}

std::optional<std::vector<uint8_t>> read_file() {
    const vesk::Record<Storage> storage{"storage"};
    ScopedFile file{storage.get(), kPath};
    std::vector<uint8_t> block(kCryptoBackupBlockSize);
    // A file shorter than the block counts as unreadable. `block` is returned only when filled
    // completely.
    if (file.read(block) == block.size()) return block;
    VESK_LOG_E(TAG, "%s", file ? "Failed to read data from file" : "Failed to open file");
    return {};
}

/// Both texts go before the file's path.
void print_result(bool success, const char* success_text, const char* failure_text) {
    // `!success` turns into the code: `RET: 0` for success and `RET: 1` for failure.
    printf("%s%s %s\r\n\033[0mRET: %d\r\n",
           success ? "\033[32m" : "\033[31mError: ", success ? success_text : failure_text, kPath,
           !success);
}

void create(const std::string&) {
    // With no block there is nothing to store, and the transfer has already printed its error.
    if (const auto block = crypto_backup_read_block()) {
        print_result(create_file(*block), "Data successfully created to", "Failed to create to");
    }
}

void remove_backup(const std::string& args) {
    // The rest of the line has to be exactly "Yes"; anything else, even "yes", only prints the
    // warning.
    if (args != "Yes") {
        printf("\033[31mDeleting this file in the future may result in the device not functioning "
               "properly.\r\n\033[0mRET: 1\r\n");
    } else if (storage_common_remove(vesk::Record<Storage>{"storage"}.get(), kPath) == FSE_OK) {
        printf("\033[32mFile %s removed successfully\r\n\033[0mRET: 0\r\n", kPath);
    } else {
        VESK_LOG_E(TAG, "Failed to delete file");
        print_result(false, "", "Failed to remove file");
    }
}

void restore(const std::string&) {
    const auto block = read_file();
    // The file is read in full before the transfer starts, since that wipes the co-processor's
    // block. An unreadable backup thus leaves the block as it is.
    print_result(block && crypto_backup_write_block(*block), "Data successfully restored to",
                 block ? "Failed to restore data to" : "Failed to read data from");
}

bool matches_file() {
    const auto block = crypto_backup_read_block();
    if (!block) {
        printf("\033[31mError: Failed to read user data\r\n\033[0m");
        return false;
    }
    const auto backup = read_file();
    if (!backup) printf("\033[31mError: Failed to read data from file\r\n\033[0m");
    // `block` is known to hold a value here, so a missing backup compares unequal and the check
    // fails.
    return backup == block;
}

void verify(const std::string&) {
    print_result(matches_file(), "Data verification successful to", "Data verification failed to");
}

struct SubCommand {
    const char* name;
    const char* description;
    void (*run)(const std::string& args);
};

// Used for both the lookup and the usage text, so a new entry shows up in both.
constexpr SubCommand kSubCommands[] = {
    {"create", "create user_data NWP", create},
    {"remove", "remove user_data NWP", remove_backup},
    {"restore", "restore user_data NWP", restore},
    {"verify", "verify user_data NWP", verify},
};

} // namespace

void crypto_backup_client_command(PipeSide*, std::string* args, void*) {
    std::string name;
    // Takes the first word off `args` and leaves the rest to the subcommand: "remove Yes" gives
    // the name "remove" and the argument "Yes".
    args_read_string_and_trim(args, &name);
    for (const SubCommand& command : kSubCommands) {
        if (name == command.name) return command.run(*args);
    }

    // Reached with an unknown name or none at all.
    printf("Usage:\r\ncrypto_backup <cmd> <args>\r\nCmd list:\r\n");
    for (const SubCommand& command : kSubCommands) {
        printf("\t%s\t\t - %s\r\n", command.name, command.description);
    }
}
