#include "lib/cli/cli_shell.h"
#include "lib/loader/loader_lock.h"
#include "tests/support/firmware_test.h"

#include <list>

/// The shell needs nothing of the loader but its lock.
struct Loader {
    bool is_locked = false;
};

bool loader_lock(Loader* loader) {
    return !std::exchange(loader->is_locked, true);
}

void loader_unlock(Loader* loader) {
    loader->is_locked = false;
}

namespace {

#define UP "\033[A"
#define DOWN "\033[B"
#define RIGHT "\033[C"
#define LEFT "\033[D"
#define HOME "\033[H"
#define PROMPT "\r\n>: "

void echo_command(PipeSide*, std::string* args, void*) {
    printf("<%s>", args->c_str());
}

void wait_command(PipeSide* pipe, std::string*, void*) {
    while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) vesk_delay_ms(1);
}

CliRegistryPtr make_registry() {
    CliRegistryPtr registry{cli_registry_alloc()};
    for (const char* name : {"echo", "sa", "sb", "sc", "sd"}) {
        cli_registry_add_command(registry.get(), name, CliCommandFlagDefault, echo_command,
                                 nullptr);
    }
    return registry;
}

/// The far end of a running shell.
class Terminal {
public:
    explicit Terminal(CliRegistry* registry, const char* prompt = nullptr) {
        const auto [near, far] = pipe_alloc(16384, 1);
        pipe_.reset(near);
        shell.reset(cli_shell_alloc([](void*) { printf("Hi"); }, nullptr, far, registry, nullptr));
        cli_shell_set_prompt(shell.get(), prompt);
        cli_shell_free_pipe_on_exit(shell.get());
        cli_shell_start(shell.get());
        greeting = type("");
    }
    ~Terminal() { hang_up(); }

    void send(std::string_view keys) { pipe_send(pipe_.get(), keys.data(), keys.size()); }
    void hang_up() { pipe_close(pipe_.get()); }

    /// Returns all that the shell has printed by the time it falls silent.
    std::string type(std::string_view keys) {
        send(keys);
        std::string output;
        for (size_t count = 1; count > 0;) {
            vesk_delay_ms(30);
            count = pipe_bytes_available(pipe_.get());
            output.resize(output.size() + count);
            pipe_receive(pipe_.get(), output.data() + output.size() - count, count);
        }
        return output;
    }

    CliShellPtr shell;
    std::string greeting;

private:
    PipeSidePtr pipe_;
};

struct Exchange {
    std::string before; ///< Typed first; its echo is not looked at.
    std::string keys;
    std::string output;
};

void check(std::initializer_list<Exchange> exchanges) {
    const CliRegistryPtr registry = make_registry();
    for (const auto& [before, keys, output] : exchanges) {
        Terminal terminal{registry.get()};
        terminal.type(before);
        EXPECT_EQ(terminal.type(keys), output) << testing::PrintToString(before + "|" + keys);
    }
}

std::string cell(std::string name) {
    name.resize(30, ' ');
    return name;
}

std::string selected(const char* name) {
    return "\033[7m" + cell(name) + "\033[0m";
}

FIRMWARE_TEST(Shell, RunsCommands) {
    check({
        {"", "echo  a b \r\n", "echo  a b \r\n< a b>" PROMPT},
        {" echo", std::string{"\r\0", 2}, "\r\n<>" PROMPT},
        {"nope x", "\r", "\r\n\033[31mcould not find command `nope`, try `help`\033[0m" PROMPT},
        {"?", "\r",
         "\r\nAvailable commands:\r\n\033[32m" + cell("echo") + cell("sa") + cell("sb") + "\r\n" +
             cell("sc") + cell("sd") + cell("?") + "\r\n" + cell("exit") + cell("help") +
             "\033[0m\r\nFind out more: https://docs.kelmo.invalid/cli" PROMPT},
        {"exit", "\recho\r", "\r\n"},
        {"abc", "\4echo\r", "^D"},
    });
}

FIRMWARE_TEST(Shell, EditsTheLine) {
    check({
        {"echo ab", LEFT "c\r", "\033[1D\033[4hc\033[4l\r\n<acb>" PROMPT},
        {"", "\b" LEFT RIGHT, "\a"},
        {"abcd" LEFT LEFT, "\x7F", "\033[1Dcd\033[0K\033[2D"},
        {"ab", "\b", "\033[1D\033[0K"},
        {"abc", HOME RIGHT "\033[F", "\033[4G\033[1C\033[7G"},
        {"a_1  ./x", "\033[1;5D\033[1;5D\033[1;5D\033[1;5D\033[1;5C",
         "\033[11G\033[9G\033[7G\033[4G\033[7G"},
        {"echo ab cd" LEFT LEFT LEFT, "\x17\r", "\033[9G cd\033[0K\033[9G\r\n< cd>" PROMPT},
        {"ab" LEFT, "\f", "\033[2J\033[3J\033[1;1H>: ab\033[5G"},
        {"ab", "\3\r", "^C" PROMPT PROMPT},
        {"   ", "\r" LEFT "x", PROMPT "x"},
        {"", "\033[Z\033x\033[3~", "~"},
        {"\033[", "A", "A"},
        {"echo\r", "\xD1\x83\r", PROMPT},
        {std::string(8191, 'x'), "yz", "y\a"},
    });
}

FIRMWARE_TEST(Shell, RecallsTheLastNineDistinctLines) {
    const auto shown = [](const char* text) {
        return std::string{"\033[1G>: "} + text + "\033[0K";
    };
    const std::string up_eight_times = UP UP UP UP UP UP UP UP;
    check({
        {"", UP DOWN, ""},
        {"a\rb\ra \rnew", UP UP UP DOWN DOWN, shown("a") + shown("b") + shown("a") + shown("new")},
        {"a\rb\r" UP UP "\r", UP UP UP, shown("a") + shown("b")},
        {"0\r1\r2\r3\r4\r5\r6\r7\r8\r9\r" + up_eight_times, UP UP, shown("1")},
        {"old\r" UP "\bx\r", UP UP, shown("olx") + shown("old")},
        {"old\rnew" UP "\3", UP DOWN, shown("old") + shown("")},
        {"ec\r" UP "\t", UP, shown("ec")},
    });
}

FIRMWARE_TEST(Shell, CompletesCommandNames) {
    const auto chosen = [](const char* name) {
        return std::string{"\033[4G"} + name + "\033[0K\033[6G\033[0J\033[6G";
    };
    check({
        {" ec", "\t x\r", "\033[4G echo\033[0K x\r\n<x>" PROMPT},
        {"s", "\t",
         "\n\r" + selected("sa") + cell("sb") + cell("sc") + "\r\n" + cell("sd") +
             "\033[0J\033[2A\033[5G"},
        {"s\t" DOWN, DOWN,
         "\n\r\033[1B\033[1G" + cell("sd") + "\033[1A\033[1G\033[31G" + selected("sb") +
             "\033[1A\033[5G"},
        {"s\t" UP, "\r", chosen("sc")},
        {"s\t\t" UP, "\r", chosen("sd")},
        {"s\t" LEFT, "\r", chosen("sd")},
        {"s\t" RIGHT RIGHT DOWN, "\r", chosen("sa")},
        {"s\t", "\033", "\033[5G\033[0J\033[5G"},
        {"s\t", "x", "\033[5G\033[0J\033[5Gx"},
        {"? ", "\t\t" UP DOWN LEFT RIGHT "\r",
         "\n\r\033[31mno completions\033[0m\033[0J\033[1A\033[6G\033[6G\033[0J\033[6G"},
        {"  \t", "\r", "\033[4G  echo\033[0K\033[10G\033[0J\033[10G"},
    });
}

FIRMWARE_TEST(Shell, ARefusedCommandReleasesExactlyWhatItTook) {
    Loader loader;
    vesk_record_create("loader", &loader);
    const CliRegistryPtr registry = make_registry();
    cli_registry_add_command(registry.get(), "one",
                             CliCommandFlagExclusive | CliCommandFlagParallelUnsafe, wait_command,
                             nullptr);
    Terminal first{registry.get()};
    Terminal second{registry.get()};
    const auto is_refused = [&](const char* reason) {
        return second.type("one\r").find(reason) != std::string::npos;
    };

    first.type("one\r");
    EXPECT_TRUE(is_refused("while an application is open"));
    EXPECT_TRUE(std::exchange(loader.is_locked, false));
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_TRUE(is_refused("can only be run once"));
        EXPECT_FALSE(loader.is_locked);
    }
    EXPECT_EQ(first.type("\3"), PROMPT);

    EXPECT_EQ(second.type("one\r"), "one\r\n");
    cli_registry_delete_command(registry.get(), " one\n");
    EXPECT_EQ(second.type("\3"), PROMPT);
    EXPECT_TRUE(is_refused("could not find command"));
}

FIRMWARE_TEST(Shell, NotificationsAppearAboveTheLineAndNeverHangTheirSenders) {
    const CliRegistryPtr registry = make_registry();
    cli_registry_add_command(registry.get(), "wait", CliCommandFlagDefault, wait_command, nullptr);
    Terminal terminal{registry.get(), "m"};
    EXPECT_EQ(terminal.greeting, "Hi\r\nm>: ");
    terminal.type("wait" LEFT);
    cli_shell_notification_print(terminal.shell.get(), "a\r\nb");
    EXPECT_EQ(terminal.type(""), "\033[1G\033[96m[m]\033[0m a\033[0m\033[0K\r\n"
                                 "\033[96m[m]\033[0m b\033[0m\033[0K\r\n"
                                 "\033[1Gm>: wait\033[0K\033[8G");

    terminal.type("\r");
    const auto notify = [&] { cli_shell_notification_print(terminal.shell.get(), "late"); };
    std::list<vesk::Thread> senders;
    for (int i = 0; i < 6; ++i) senders.emplace_back("Sender", 1024, notify).start();
    terminal.type("");
    terminal.hang_up();
    senders.clear();
    cli_shell_join(terminal.shell.get());
    notify();
    notify();
}

FIRMWARE_TEST(Shell, ServesWhatWasTypedBeforeThePeerLeft) {
    const CliRegistryPtr registry = make_registry();
    Terminal terminal{registry.get()};
    terminal.send("sa 1\rsb 2\r");
    terminal.hang_up();
    cli_shell_join(terminal.shell.get());
    EXPECT_EQ(terminal.type(""), "sa 1\r\n<1>" PROMPT "sb 2\r\n<2>" PROMPT);
}

} // namespace
