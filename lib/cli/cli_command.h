#pragma once
/// What a shell command is and what it may call. A command prints with `printf`, ends its lines
/// with "\r\n" and reads its arguments with the functions of "lib/toolbox/args.h".

#include "lib/cli/cli_ansi.h"
#include "lib/containers/pipe.h"
#include "lib/toolbox/args.h"

#include <cstdint>
#include <string>

enum CliCommandFlag : uint8_t {
    CliCommandFlagDefault = 0,         ///< Its own thread, with the pipe as standard I/O.
    CliCommandFlagParallelUnsafe = 1,  ///< Locks the loader; refused while an application runs.
    CliCommandFlagInsomniaSafe = 2,    ///< No effect.
    CliCommandFlagDontAttachStdio = 4, ///< Uses the pipe itself.
    CliCommandFlagUseShellThread = 8,  ///< Not together with `CliCommandFlagDontAttachStdio`.
    CliCommandFlagExclusive = 16,      ///< One instance at a time, over all shells.
    CliCommandFlagExternal = 32,       ///< No effect.
};

constexpr CliCommandFlag operator|(CliCommandFlag a, CliCommandFlag b) {
    return static_cast<CliCommandFlag>(uint8_t{a} | uint8_t{b});
}

/// `args` is the text after the first space of the command line; the command may consume it.
using CliCommandExecuteCallback = void (*)(PipeSide* pipe, std::string* args, void* context);

/// Prints "usage: <cmd> <usage>", after a complaint about `arg` if that is not null. No line end.
void cli_print_usage(const char* cmd, const char* usage, const char* arg);

/// Whether a long-running command should stop. Takes one waiting byte, whatever it is, from the
/// standard input; never blocks.
bool cli_is_pipe_broken_or_is_etx_next_char(PipeSide* pipe);
