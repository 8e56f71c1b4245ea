#include "applications/services/matter/matter_cli.h"

#include "applications/services/matter/matter.h"
#include "lib/cli/cli_shell.h"
#include "lib/toolbox/text.h"

#include <cinttypes>
#include <cstdio>

namespace {

struct MatterCliSwitchStateDesc {
    const char* label;
    const char* colour;
};

constexpr MatterCliSwitchStateDesc switch_state_descs[MatterSwitchStateMax] = {
    {"UNKNOWN", "\033[33m"}, {"OFF", "\033[31m"}, {"ON", "\033[32m"}};

constexpr const char* startup_modes[MatterSwitchStartupModeMax] = {"OFF", "ON", "TOGGLE", "LAST"};

struct MatterCliCertificationTypeDesc {
    const char* argument;
    const char* help;
};

constexpr MatterCliCertificationTypeDesc certification_type_descs[MatterCertificationTypeMax] = {
    {"production", "for end users"},
    {"development", "for in-house development and testing"},
    {"certification", "for performing certification testing"},
};

constexpr const char* kCommissioningNames[MatterCommissioningStatusMax] = {"", "started",
                                                                           "complete", "failed"};

std::string switch_text(MatterSwitchState state) {
    const MatterCliSwitchStateDesc& desc = switch_state_descs[state];
    return vesk::format("Switch: %s%s\033[0m", desc.colour, desc.label);
}

std::string event_text(const MatterEvent& event) {
    switch (event.type) {
    case MatterEventTypeCommissioning:
        return vesk::format("Commissioning status: %s",
                            kCommissioningNames[event.commissioning.status]);
    case MatterEventTypeFabricCountChanged:
        return vesk::format("Fabrics count: %zu", event.fabric_count);
    default: return {};
    }
}

std::string first_word(std::string& args) {
    std::string word;
    args_read_string_and_trim(&args, &word);
    return word;
}

void set_switch(Matter* matter, std::string& args) {
    const std::string word = first_word(args);
    for (const MatterSwitchState state : {MatterSwitchStateOff, MatterSwitchStateOn}) {
        if (!text_equal_ignoring_case(word, switch_state_descs[state].label)) continue;
        matter_set_switch_state(matter, state);
        return;
    }
    printf("Usage: switch <state>\r\n  state: on|off\r\n");
}

void set_startup_mode(Matter* matter, std::string& args) {
    const std::string word = first_word(args);
    for (uint8_t mode = 0; mode < MatterSwitchStartupModeMax; ++mode) {
        if (!text_equal_ignoring_case(word, startup_modes[mode])) continue;
        matter_set_switch_startup_mode(matter, MatterSwitchStartupMode{mode});
        return;
    }
    printf("Usage: startup <mode>\r\n  mode: off|on|toggle|last\r\n");
}

void reset(Matter* matter, std::string&) {
    if (matter_factory_reset(matter, MatterRebootAutomatically) == MatterStatusOk) {
        printf("Done. Device will reboot shortly.\r\n");
    } else {
        printf("\033[31mfailed to reset\r\n\033[0m");
    }
}

void commission(Matter* matter, std::string&) {
    MatterCommissioningInfo info;
    if (matter_enable_commissioning(matter, &info) != MatterStatusOk) {
        printf("\033[31mfailed to enable commissioning\r\n\033[0m");
        return;
    }
    printf("Manual pairing code : %s\r\n", info.manual_code);
    printf("QR code payload     : %s\r\n", info.qr_code);
    printf("Ready to pair for   : %" PRIu32 " seconds\r\n", info.window_duration_s);
}

void print_fabrics(Matter* matter, std::string&) {
    MatterCommissionedFabrics fabrics;
    if (matter_get_commissioned_fabrics(matter, &fabrics) != MatterStatusOk) {
        printf("\033[31mfailed to get fabrics\r\n\033[0m");
    } else if (fabrics.count == 0) {
        printf("device is not commissioned to any fabric\r\n");
    } else {
        printf("device is commissioned to %" PRIu32 " fabrics\r\n", fabrics.count);
    }
}

void print_declarations(Matter* matter) {
    const auto name = [](MatterCertificationType type) {
        return type < MatterCertificationTypeMax ? certification_type_descs[type].argument
                                                 : "(not set)";
    };
    MatterCertificationConfig config;
    matter_get_certification_config(matter, &config);
    printf("configured CD : %s\r\n", name(config.wanted));
    printf("effective  CD : %s\r\n", name(config.actual));
    printf("\r\nuse `cd <certificate_name>` to configure new CD\r\n");
    printf("\r\navailable CDs:\r\n");
    for (const auto& [argument, help] : certification_type_descs) {
        printf("\t%s:\t%s\r\n", argument, help);
    }
}

void choose_declaration(Matter* matter, std::string& args) {
    uint8_t type = 0;
    while (type < MatterCertificationTypeMax && args != certification_type_descs[type].argument) {
        ++type;
    }
    if (type == MatterCertificationTypeMax) return print_declarations(matter);

    if (matter_set_certification_config(matter, MatterCertificationType{type}) == MatterStatusOk) {
        printf("Done. Please do a manual hardware reset of both chips.\r\n");
    } else {
        printf("Failed to set configuration");
    }
}

void greet(void* matter) {
    const auto state =
        vesk::value_of<MatterSwitchState>(matter_get_switch_state(static_cast<Matter*>(matter)));
    printf("\r\n\033[30m\033[107m   ↓  Matter  \033[0m\r\n");
    printf("\033[30m\033[107m  ↗ ↖ CLI     \033[0m\r\n\r\n");
    printf("  %s\r\n", switch_text(state).c_str());
}

/// Prints notifications on a thread of its own. Printing waits for the running sub-command, which
/// may itself be waiting for the Matter thread, so that thread cannot do it.
class Notifier {
public:
    explicit Notifier(CliShell* shell) : shell_{shell} { thread_.start(); }
    ~Notifier() { lines_.put({.is_end = true}); }

    /// Never waits: a peer that has stopped reading loses lines.
    void print(std::string_view text) {
        Line line;
        text_copy(line.text, text);
        lines_.put(line, 0);
    }

private:
    struct Line {
        char text[40] = {};
        bool is_end = false;
    };

    void run() {
        for (Line line; !(line = *lines_.get()).is_end;) {
            cli_shell_notification_print(shell_, line.text);
        }
    }

    CliShell* shell_;
    vesk::Queue<Line> lines_{16};
    vesk::Thread thread_{"MatterCliNotify", 1024, [this] { run(); }};
};

class MatterCli {
public:
    explicit MatterCli(PipeSide* pipe)
        : shell_{cli_shell_alloc(greet, matter_.get(), pipe, commands_.get(), nullptr)} {
        cli_shell_set_prompt(shell_.get(), "matter");
        add<set_switch>("switch");
        add<set_startup_mode>("startup");
        add<reset>("reset");
        add<commission>("comm");
        add<print_fabrics>("fabrics");
        add<choose_declaration>("cd");
    }

    void run() {
        Notifier notifier{shell_.get()};
        const vesk::Subscription subscription = vesk::subscribe<MatterEvent>(
            matter_get_pubsub(matter_.get()),
            [&](const MatterEvent& event) { notifier.print(event_text(event)); });
        const vesk::Subscription switch_state_sub = vesk::observe<MatterSwitchState>(
            matter_get_switch_state(matter_.get()),
            [&](MatterSwitchState state) { notifier.print(switch_text(state)); },
            vesk::Observe::ChangesOnly);
        cli_shell_start(shell_.get());
        cli_shell_join(shell_.get());
    }

private:
    template <void (*Command)(Matter*, std::string& args)>
    void add(const char* name) {
        const auto execute = [](PipeSide*, std::string* args, void* matter) {
            Command(static_cast<Matter*>(matter), *args);
        };
        cli_registry_add_command(commands_.get(), name, CliCommandFlagUseShellThread, execute,
                                 matter_.get());
    }

    vesk::Record<Matter> matter_{"matter"};
    CliRegistryPtr commands_{cli_registry_alloc()};
    CliShellPtr shell_;
};

} // namespace

void matter_cli_command(PipeSide* pipe, std::string*, void*) {
    MatterCli{pipe}.run();
}
