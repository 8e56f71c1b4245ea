/// The main processor's command line: the registry (record "cli") and the welcome text.
#pragma once

#include <string>
#include <string_view>

struct CliRegistry;

void cli_on_system_start();

/// Registers the target's command table.
void cli_commands_init(CliRegistry* registry);

/// Adds or removes `gpio` and `otp` to match the Debug flag. Any thread.
void cli_command_update_debug_mode();

/// Prints the welcome text; a `CliShellMotd`.
void cli_main_motd(void* context);

/// The framed logo with `caption`, five columns wide on the screen, beside the product's name.
std::string cli_logo(std::string_view caption);
