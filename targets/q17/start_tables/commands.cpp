/// The commands of the shell.
#include "lib/korvel/commands.h"

#include "applications/debug/storage_benchmark/storage_benchmark_cli.h"
#include "applications/services/audio/audio_cli.h"
#include "applications/services/brightness_control/brightness_control_cli.h"
#include "applications/services/cli_commands_common/cli_commands_common.h"
#include "applications/services/cli_intercom/cli_intercom_cli.h"
#include "applications/services/device_info/device_info_cli.h"
#include "applications/services/factory_reset/factory_reset_cli.h"
#include "applications/services/font_registry/font_registry_cli.h"
#include "applications/services/input/input_cli.h"
#include "applications/services/js_runner/js_runner_cli.h"
#include "applications/services/loader/cli/loader_cli.h"
#include "applications/services/log_storage/log_storage_cli.h"
#include "applications/services/matter/matter_cli.h"
#include "applications/services/network/netstat_cli.h"
#include "applications/services/power/power_cli.h"
#include "applications/services/status_lights/status_lights_cli.h"
#include "applications/services/storage/cli/storage_cli.h"
#include "applications/services/sysctl/sysctl_cli.h"
#include "applications/services/time/time_cli.h"
#include "applications/services/tls_crypto/tls_crypto_cli.h"
#include "applications/services/update_cli/update_cli.h"
#include "applications/system/crypto_backup/crypto_backup_cli.h"
#include "lib/fetch/fetch_cli.h"

namespace {

// clang-format off
constexpr KorvelInternalCommandApplication kCommands[]{
    {cli_command_free, "free", 2048},
    {tar_command, "tar", 2048},
    {cli_command_light_sensor, "light_sensor", 2048},
    {cli_command_audio, "audio", 2048},
    {cli_command_display, "display", 2048},
    {cli_command_date, "date", 2048},
    {cli_command_js, "js", 8192},
    {crypto_backup_client_command, "crypto_backup", 4096},
    {cli_command_device_info, "device_info", 2048},
    {storage_command, "storage", 2048},
    {cli_command_echo, "echo", 2048},
    {cli_command_log, "log", 2048},
    {power_cli_command, "power", 2048},
    {cli_command_top, "top", 2048},
    {cli_command_timezone, "timezone", 2048},
    {cli_command_uptime, "uptime", 2048},
    {log_storage_cli_command_entry, "log_dump", 2048},
    {cli_command_sysctl, "sysctl", 2048},
    {status_lights_cli_command, "status_lights", 2048},
    {input_cli_command, "input", 2048},
    {cli_command_factory_reset, "factory_reset", 2048},
    {netstat_cli_command_entry, "netstat", 2048},
    {fetch_cli_command, "fetch", 8192},
    {cli_command_free_blocks, "free_blocks", 2048},
    {matter_cli_command, "matter", 2048},
    {storage_benchmark, "storage_benchmark", 4096},
    {loader_cli_command, "loader", 2048},
    {update_cli_command, "update", 2048},
    {cli_command_tls_crypto_test, "tls_crypto_test", 2048},
    {fontstat_cli_command_entry, "fontstat", 2048},
    {cli_command_sl_cli, "sl_cli", 2048, CliCommandFlagExclusive},
};
// clang-format on

} // namespace

// The exported view of kCommands. It copies nothing: it holds a pointer and a length, and the
// length comes from the array, so a new row is published without any count to update. The array
// has static storage, so the view stays valid for as long as the program runs, and constinit makes
// the compiler refuse any initialiser that would have to run at startup. A const object at
// namespace scope is private to its file unless an earlier declaration says extern, so the one in
// the included header must stay. Only the sl_cli row gives a fourth value; the other rows take
// that member's default.
constinit const std::span<const KorvelInternalCommandApplication> KORVEL_CLI_COMMANDS{kCommands};
