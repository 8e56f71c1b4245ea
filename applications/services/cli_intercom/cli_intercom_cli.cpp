#include "applications/services/cli_intercom/cli_intercom_cli.h"

#include <cstdio>

#include "applications/services/cli_intercom/cli_intercom.h"

namespace {

/// Longer than the link takes to start or to give up.
constexpr uint32_t kBridgeTimeoutMs = 2500;

} // namespace

void cli_command_sl_cli(PipeSide* pipe, std::string*, void*) {
    const vesk::Record<CliIntercom> bridge{"cli_intercom", kBridgeTimeoutMs};
    const CliIntercomSpawnStatus status =
        bridge ? cli_intercom_spawn(bridge.get(), pipe, false) : CliIntercomSpawnStatusTimeout;

    if (status == CliIntercomSpawnStatusOk) {
        cli_intercom_join(bridge.get());
    } else {
        printf("Failed to open the co-processor's command line: %s\r\n",
               status == CliIntercomSpawnStatusChannelTaken ? "it is in use" : "no answer");
    }
}
