/// Connects a pipe to the co-processor's own command line (record "cli_intercom").
///
/// There is one session at a time. The record appears only once the link is in operation.
#pragma once

#include "lib/containers/pipe.h"

enum CliIntercomSpawnStatus : uint8_t {
    CliIntercomSpawnStatusOk,
    CliIntercomSpawnStatusChannelTaken,
    CliIntercomSpawnStatusTimeout,
};

struct CliIntercom;

int32_t cli_intercom_srv(void* arg);

/// Opens a session, which has `pipe` to itself until it ends; the side must not be attached to an
/// event loop. Any thread; blocks for up to 100 ms.
CliIntercomSpawnStatus cli_intercom_spawn(CliIntercom* cli_intercom, PipeSide* pipe,
                                          bool close_pipe_on_detach);

/// Blocks until there is no session. For the thread that opened it.
void cli_intercom_join(CliIntercom* cli_intercom);
