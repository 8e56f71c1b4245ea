/// What the subcommands of "storage" share. They run on the command's thread.
#pragma once

#include <cstdio>

#include "lib/cli/cli_command.h"
#include "lib/storage/scoped_file.h"

struct StorageCliCall {
    Storage* storage;
    PipeSide* pipe;
    const std::string& path;
    std::string& args; ///< What follows the path.
};

void storage_cli_print_usage();
/// Prints the error, if it is one, and answers whether it was.
bool storage_cli_print_error(FS_Error error);

/// The next byte from the client, once it has seen all output; nothing when it has gone.
std::optional<char> storage_cli_receive_byte(PipeSide* pipe);

// Moving a file's content through the pipe.
void storage_cli_read(const StorageCliCall& call);
void storage_cli_write(const StorageCliCall& call);
void storage_cli_read_chunks(const StorageCliCall& call);
void storage_cli_write_chunk(const StorageCliCall& call);
