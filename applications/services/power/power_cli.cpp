/*
 * Turns the text of a `power` command into calls on the power service and prints the answers.
 * `power_cli_command` takes off the first word, finds it in a table and runs that handler with the
 * service record and the remaining text. Handlers that expect a number or keyword check it first,
 * and print a usage line without calling the service if it does not fit. The readouts fetch one
 * copy from the power thread and format that. Nothing is kept here between commands.
 */
#include "applications/services/power/power_cli.h"

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <span>

#include "applications/services/power/power.h"
#include "lib/toolbox/property.h"
#include "vesk_hal/nvm.h"

namespace {

/// The lowest charge limit on offer without the Debug flag.
constexpr int kUserChargeLimitMin = 50;
// Bounds only what may be typed; whether the source offers such a voltage is settled by the
// negotiation.
constexpr int kPdVoltageMax = 20'000;

struct RebootChoice {
    std::string_view word;
    PowerRebootMode mode;
};

// The empty word matches `power reboot` without an argument, which thus acts like `sw`.
constexpr RebootChoice kRebootChoices[] = {
    {"", PowerRebootNormal},     {"sw", PowerRebootNormal},     {"hw", PowerRebootHardware},
    {"u5", PowerRebootNormalU5}, {"917", PowerRebootNormal917},
};
// There is no empty word here, so `power boot` alone prints the usage and does not restart
// anything.
constexpr RebootChoice kBootChoices[] = {{"u5", PowerRebootDfuU5}, {"917", PowerRebootDfu917}};

// Locates one flag in the two raw fault bytes, with bit 0 the lowest.
struct FaultBit {
    const char* name;
    uint8_t byte;
    uint8_t bit;
};

// Bits without a row appear only in the `fault_raw` line.
constexpr FaultBit kFaultBits[] = {
    {"IBAT_REG", 0, 7},   {"VBUS_OVP", 0, 6}, {"VBAT_OVP", 0, 5}, {"IBUS_OCP", 0, 4},
    {"IBAT_OCP", 0, 3},   {"CONV_OCP", 0, 2}, {"VAC2_OVP", 0, 1}, {"VAC1_OVP", 0, 0},
    {"VSYS_SHORT", 1, 7}, {"VSYS_OVP", 1, 6}, {"OTG_OVP", 1, 5},  {"OTG_UVP", 1, 4},
    {"THERM_SHUT", 1, 2},
};

// Keys are padded to 30 columns so that the values line up.
void power_cli_print_property(const char* key, const char* value, bool, void*) {
    printf("%-30s: %s\r\n", key, value);
}

constexpr PropertyValueContext kOut{.out = power_cli_print_property};

void print_info(Power* power, std::string*) {
    PowerInfo info;
    power_get_info(power, &info);
    const auto& status = info.debug.charger_status.data;
    const auto& fault = info.debug.charger_fault.data;
    const char* activity = info.is_charging ? "charging" : "discharging";

    // Full is tested first: `is_charging` is false once charging has terminated, so a full battery
    // would otherwise show as discharging.
    property_value_out(kOut, {"state"}, "%s", info.is_full_charged ? "charged" : activity);
    property_value_out(kOut, {"BAT", "level"}, "%u%%", info.charge);
    property_value_out(kOut, {"BAT", "voltage"}, "%.0f mV", double{info.voltage_battery});
    property_value_out(kOut, {"BAT", "current"}, "%" PRId32 " mA", info.current_battery);
    property_value_out(kOut, {"BAT", "NTC"}, "%.1fC",
                       double{power_get_temperature_battery_celsius(info.temperature_battery)});
    property_value_out(kOut, {"USB", "voltage"}, "%.0f mV", double{info.voltage_usb});
    property_value_out(kOut, {"USB", "current"}, "%" PRIu32 " mA", info.current_usb);
    property_value_out(kOut, {"USB", "current_limit"}, "%" PRIu32 " mA", info.charge_ilim_usb);
    property_value_out(kOut, {"charger", "enabled"}, "%u", info.charge_enabled);
    property_value_out(kOut, {"charger", "level_limit"}, "%" PRIu32 "%%", info.charge_level_limit);
    property_value_out(kOut, {"charger", "current_limit"}, "%" PRIu32 " mA",
                       info.charge_ilim_battery);
    property_value_out(kOut, {"charger", "temperature"}, "%.1fC", double{info.temperature_charger});
    property_value_out(kOut, {"charger", "status_raw"}, "%02X, %02X, %02X, %02X, %02X", status[0],
                       status[1], status[2], status[3], status[4]);
    property_value_out(kOut, {"charger", "fault_raw"}, "%02X, %02X", fault[0], fault[1]);
    for (const auto& [name, byte, bit] : kFaultBits) {
        // The shift binds tighter than the mask. A second byte of 0x40 shifted by 6 gives 1, so
        // `VSYS_OVP` prints 1 and the other names of that byte print 0.
        property_value_out(kOut, {"charger", "fault", name}, "%u", fault[byte] >> bit & 1U);
    }
}

void print_pd_info(Power* power, std::string*) {
    PowerPdInfo pd;
    power_get_pd_info(power, &pd);

    property_value_out(kOut, {"PD", "cc_line"}, "%u", pd.cc_line);
    property_value_out(kOut, {"PD", "passive_current_limit"}, "%" PRIu32 " mA",
                       pd.passive_mode_current);
    property_value_out(kOut, {"PD", "voltage"}, "%" PRIu32 " mV", pd.voltage_set);
    property_value_out(kOut, {"PD", "current"}, "%" PRIu32 " mA", pd.current_max);
    property_value_out(kOut, {"PD", "mode_id"}, "%u", pd.cap_id);
    property_value_out(kOut, {"PD", "capabilities_number"}, "%u", pd.cap_number);
    for (const PowerPdSupply& cap : std::span{pd.cap}.first(pd.cap_number)) {
        // Holds the text before the upper voltage. A programmable supply from 3300 to 11000 mV at
        // 3000 mA prints "PPS 3300-11000 mV 3000 mA"; a fixed one shows a single voltage.
        const std::string kind =
            cap.is_fixed ? "FIX " : vesk::format("PPS %" PRIu32 "-", cap.voltage_min);
        property_value_out(kOut, {"PD", vesk::format("cap_%u", cap.pdo_id)},
                           "%s%" PRIu32 " mV %" PRIu32 " mA", kind.c_str(), cap.voltage_max,
                           cap.current_max);
    }
}

// `power_off` refuses while USB power is present, so it is tried again each second until the cable
// is out. Without a cable the first try succeeds.
void switch_off(Power* power, std::string*) {
    printf("Disconnect USB for shutdown\r\n");
    vesk_delay_ms(100);
    // Deaf to the terminal on purpose: pulling the cable is what breaks the connection.
    while (!power_off(power)) vesk_delay_ms(1000);
}

// Compares the whole first word with each choice. `word` points into `args`, which must therefore
// stay unchanged during the search. Control comes back from `power_reboot` only for the
// co-processor modes; if no word matches, the usage is printed.
void restart(Power* power, const std::string& args, std::span<const RebootChoice> choices,
             const char* command, const char* usage) {
    const std::string_view word{args.data(), args_get_first_word_length(&args)};
    for (const RebootChoice& choice : choices) {
        if (choice.word == word) return power_reboot(power, choice.mode);
    }
    cli_print_usage(command, usage, args.c_str());
}

/// Prints the usage instead if there is no number from `min` to `max`.
std::optional<uint32_t> read_number(const std::string& args, int min, int max, const char* command,
                                    const char* usage) {
    // Parsing consumes its input, so it works on a copy and the usage message can still quote the
    // arguments as typed.
    std::string rest = args;
    int value = 0;
    // Both bounds are inclusive. Callers pass a `min` of 0 or more, so the value keeps its meaning
    // when it becomes unsigned.
    if (args_read_int_and_trim(&rest, &value) && value >= min && value <= max) return value;
    cli_print_usage(command, usage, args.c_str());
    return std::nullopt;
}

void reboot(Power* power, std::string* args) {
    restart(power, *args, kRebootChoices, "power reboot", "<sw|hw|u5|917>");
}

void enter_boot_loader(Power* power, std::string* args) {
    restart(power, *args, kBootChoices, "power boot", "<u5|917>");
}

void set_charging(Power* power, std::string* args) {
    // The condition tests whether a number was read, not its value, so `ch 0` gets through and
    // switches charging off.
    if (const auto on = read_number(*args, 0, 1, "power ch", "<1|0>")) {
        power_charge_enable(power, *on);
    }
}

void set_charge_current(Power* power, std::string* args) {
    // The upper bound matches the `vesk_check` in `power_set_charge_current`, so a mistyped number
    // ends in a usage line and does not reach that check.
    if (const auto ma = read_number(*args, 1, kPowerChargeCurrentMax, "power ch_current", "<ma>")) {
        power_set_charge_current(power, *ma);
    }
}

// The Debug flag lowers the minimum from 50 to 30, so `ch_limit 40` is accepted only while it is
// set.
void set_charge_limit(Power* power, std::string* args) {
    const bool is_debug = vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug);
    const int min = is_debug ? int{kPowerChargeLimitMin} : kUserChargeLimitMin;
    if (const auto limit =
            read_number(*args, min, kPowerChargeLimitMax, "power ch_limit", "<percentage>")) {
        power_set_charge_limit(power, *limit);
    } else {
        // Adds the permitted range below the usage line that `read_number` has already printed.
        printf("\r\n    percentage: %d..100%s", min,
               is_debug ? "" : " (enable debug to extend range)");
    }
}

// Prints nothing on success, as the new contract arrives later; `pd_info` shows it.
void set_pd_voltage(Power* power, std::string* args) {
    if (const auto mv = read_number(*args, 1, kPdVoltageMax, "power pd_set", "<mv>")) {
        power_set_pd_mode(power, *mv);
    }
}

struct Subcommand {
    const char* name;
    void (*run)(Power* power, std::string* args);
    const char* summary;
};

// Also sets the order of the help text. Names are compared whole, so `ch` does not catch
// `ch_limit`.
constexpr Subcommand kSubcommands[] = {
    {"info", print_info, "power information"},
    {"off", switch_off, "shutdown power"},
    {"reboot", reboot, "reboot"},
    {"boot", enter_boot_loader, "reboot to DFU bootloader"},
    {"ch", set_charging, "charge on/off"},
    {"ch_current", set_charge_current, "charge current limit"},
    {"ch_limit", set_charge_limit, "charge percentage limit"},
    {"pd_info", print_pd_info, "USB PD info"},
    {"pd_set", set_pd_voltage, "Request USB PD profile"},
};

} // namespace

void power_cli_command(PipeSide*, std::string* args, void*) {
    std::string name;
    // Leaves only the handler's own arguments in `args`. Without any word `name` matches no entry,
    // and the command list is printed.
    args_read_string_and_trim(args, &name);
    if (name == "pd_list") return; // Accepted, but `pd_info` has the list.
    for (const Subcommand& subcommand : kSubcommands) {
        if (name == subcommand.name) {
            // The temporary record lives until the handler returns, which covers the long wait in
            // `switch_off`. It is opened only for a known subcommand, so the help works without
            // the service.
            return subcommand.run(vesk::Record<Power>{"power"}.get(), args);
        }
    }
    printf("Usage:\r\npower <cmd> <args>\r\nCmd list:\r\n");
    for (const Subcommand& subcommand : kSubcommands) {
        printf("\t%s\t - %s\r\n", subcommand.name, subcommand.summary);
    }
}
