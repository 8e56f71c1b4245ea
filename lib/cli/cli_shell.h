#pragma once
/// One interactive command line on a pipe, with line editing, history and Tab completion. It runs
/// on its own thread "CliShell" until `exit`, Ctrl+D, or the end of a broken pipe's input. A
/// command with `CliCommandFlagParallelUnsafe` needs the record "loader".

#include "lib/cli/cli_registry.h"

struct CliShell;

/// Where commands in files would be found. Only the text of `help` takes notice of it.
struct CliCommandExternalConfig {
    const char* search_directory = nullptr;
    const char* file_prefix = nullptr;
    const char* appid = nullptr;
};

/// Prints the welcome text, on the shell's thread.
using CliShellMotd = void (*)(void* context);

/// `registry` and `ext_config` (which may be null) must outlive the shell.
CliShell* cli_shell_alloc(CliShellMotd motd, void* context, PipeSide* pipe, CliRegistry* registry,
                          const CliCommandExternalConfig* ext_config);
/// Waits until the shell has ended. No notification may be under way.
void cli_shell_free(CliShell* shell);
using CliShellPtr = vesk::Owned<CliShell, cli_shell_free>;

/// The word before ">: ". It is not copied. Only before the start.
void cli_shell_set_prompt(CliShell* shell, const char* prompt);
/// Hands the pipe side to the shell, which frees it when it ends. Only before the start.
void cli_shell_free_pipe_on_exit(CliShell* shell);

void cli_shell_start(CliShell* shell);
/// Blocks until the shell has ended.
void cli_shell_join(CliShell* shell);

/// Prints `text` above the line being edited. Blocks until it is printed, which is after any
/// running command, or until the shell has ended; so never call it from a command of the same
/// shell.
void cli_shell_notification_print(CliShell* shell, std::string_view text);
