#include "applications/services/cli_u5/cli_u5.h"

#include "applications/services/cli_u5/debug_commands.h"
#include "lib/cli/cli_registry.h"
#include "lib/korvel/commands.h"
#include "vesk_hal/nvm.h"

namespace {

constexpr KorvelInternalCommandApplication kDebugCommands[] = {
    {cli_command_gpio, "gpio", kCliCommandDefaultStackSize},
    {cli_command_otp, "otp", kCliCommandDefaultStackSize},
};

void add_command(CliRegistry* registry, const KorvelInternalCommandApplication& row) {
    cli_registry_add_command_ex(registry, row.name, row.flags, row.callback, nullptr,
                                row.stack_size);
}

} // namespace

void cli_on_system_start() {
    CliRegistry* registry = cli_registry_alloc();
    cli_commands_init(registry);
    vesk_record_create("cli", registry);
    cli_command_update_debug_mode();
}

void cli_commands_init(CliRegistry* registry) {
    for (const auto& row : KORVEL_CLI_COMMANDS) add_command(registry, row);
}

void cli_command_update_debug_mode() {
    const vesk::Record<CliRegistry> registry{"cli"};
    for (const auto& row : kDebugCommands) {
        if (vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug)) {
            add_command(registry.get(), row);
        } else {
            cli_registry_delete_command(registry.get(), row.name);
        }
    }
}
