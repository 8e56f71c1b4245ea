#include "lib/cli/cli_shell.h"

#include "lib/cli/cli_shell_completions.h"
#include "lib/loader/loader_lock.h"
#include "lib/product/product.h"
#include "lib/toolbox/text.h"

#include <cstdio>

namespace {

constexpr char TAG[] = "CliShell";
constexpr size_t kStackSize = 4096;
/// A pause this long ends an escape sequence.
constexpr uint32_t kAnsiTimeoutMs = 10;

constexpr uint32_t kFlagPrinted = 1 << 0;
constexpr uint32_t kFlagEnded = 1 << 1;

void run_shell(CliShell& shell);

} // namespace

/// What the shell's creator and its thread share.
struct CliShell {
    CliShellMotd motd;
    void* callback_context;
    PipeSide* pipe;
    CliRegistry* registry;
    const CliCommandExternalConfig* ext_config;
    const char* prompt = nullptr;
    bool free_pipe_on_exit = false;

    /// Notifiers take turns: each holds the mutex until its text is printed or the shell has ended.
    vesk::Mutex notifier_mutex{};
    vesk::Queue<std::string_view> notifications{1};
    vesk::EventFlag progress{};

    vesk::Thread thread{"CliShell", kStackSize, [this] { run_shell(*this); }};
};

namespace {

/// The running shell. It lives on the shell's thread.
class Session : vesk::Pinned {
public:
    explicit Session(CliShell& shell);
    ~Session() { detach_pipe(); }

    void run();

private:
    static void cli_command_help(PipeSide*, std::string*, void* context);
    static void cli_command_exit(PipeSide*, std::string*, void* context);

    void attach_pipe();
    void detach_pipe();
    void read_input();
    void on_input_pause();
    void dispatch(CliAnsiParserResult parsed);
    void print_notification();

    std::vector<std::string> list_commands() const;
    void cli_shell_execute_command(std::string_view command_line);
    void run_unless_running(const std::string& name, const CliRegistryCommand& command,
                            std::string& args);
    void run_command(const std::string& name, const CliRegistryCommand& command, std::string& args);

    CliShell& shell_;
    CliRegistryPtr own_registry_{cli_registry_alloc()};
    CliAnsiParser parser_;
    CliShellLine line_{cli_shell_line_format_prompt(shell_.prompt),
                       [this](const std::string& text) { cli_shell_execute_command(text); }};
    CliShellCompletions completions_{line_, [this] { return list_commands(); }};
    vesk::EventLoop loop_;
    vesk::LoopTimer ansi_parsing_timer_{loop_, VeskEventLoopTimerTypeOnce,
                                        [this] { on_input_pause(); }};
    vesk::Subscription notification_watch_{loop_.watch(
        shell_.notifications.handle(), VeskEventLoopEventIn, [this] { print_notification(); })};
};

Session::Session(CliShell& shell) : shell_{shell} {
    const auto add = [this](const char* name, CliCommandExecuteCallback callback) {
        cli_registry_add_command(own_registry_.get(), name, CliCommandFlagUseShellThread, callback,
                                 this);
    };
    add("help", cli_command_help);
    add("?", cli_command_help);
    add("exit", cli_command_exit);
    attach_pipe();
}

void Session::run() {
    VESK_LOG_D(TAG, "Started");
    shell_.motd(shell_.callback_context);
    cli_shell_line_prompt(line_);
    vesk_thread_stdout_flush();
    loop_.run();
    VESK_LOG_D(TAG, "Stopped");
}

void Session::cli_command_help(PipeSide*, std::string*, void* context) {
    const Session& session = *static_cast<Session*>(context);
    printf("Available commands:\r\n\033[32m");
    size_t count = 0;
    for (const std::string& name : session.list_commands()) {
        printf("%-*s", kCliGridColumnWidth, name.c_str());
        if (++count % kCliGridColumns == 0) printf("\r\n");
    }
    if (session.shell_.ext_config) {
        printf("\033[0m\r\nIf you added a new external command and can't see it above, "
               "run `reload_ext_cmds`");
    }
    printf("\033[0m\r\nFind out more: %s", product::cli_manual_url);
}

void Session::cli_command_exit(PipeSide*, std::string*, void* context) {
    Session& session = *static_cast<Session*>(context);
    session.line_.about_to_exit = true;
    session.loop_.stop();
}

void Session::attach_pipe() {
    PipeSide* const pipe = shell_.pipe;
    pipe_install_as_stdio(pipe);
    pipe_attach_to_event_loop(pipe, loop_.handle());
    pipe_set_callback_context(pipe, this);
    pipe_set_data_arrived_callback(
        pipe, [](PipeSide*, void* context) { static_cast<Session*>(context)->read_input(); });
    pipe_set_broken_callback(pipe, [](PipeSide* side, void* context) {
        // What the peer sent before it left is still served; this callback keeps coming.
        if (pipe_bytes_available(side) == 0) static_cast<Session*>(context)->loop_.stop();
    });
}

void Session::detach_pipe() {
    pipe_detach_from_event_loop(shell_.pipe);
    vesk_thread_set_stdout_callback(nullptr, nullptr);
    vesk_thread_set_stdin_callback(nullptr, nullptr);
}

void Session::read_input() {
    // A command on this thread may have taken the bytes that the loop was told of.
    if (pipe_bytes_available(shell_.pipe) == 0 || line_.about_to_exit) return;
    ansi_parsing_timer_.start(vesk_ms_to_ticks(kAnsiTimeoutMs));
    char c = '\0';
    vesk_check(vesk_thread_stdin_read(&c, 1, VeskWaitForever) == 1);
    dispatch(cli_ansi_parser_feed(&parser_, c));
}

void Session::on_input_pause() {
    // With bytes waiting it was this thread that paused, not the peer.
    if (pipe_bytes_available(shell_.pipe) == 0) dispatch(cli_ansi_parser_feed_timeout(&parser_));
}

void Session::dispatch(CliAnsiParserResult parsed) {
    if (!parsed.is_done || parsed.result.key == CliKeyUnrecognized) return;
    if (!cli_shell_completions_key_combo_set.dispatch(completions_, parsed.result)) {
        cli_shell_line_key_combo_set.dispatch(line_, parsed.result);
    }
    vesk_thread_stdout_flush();
}

void Session::print_notification() {
    const std::optional<std::string_view> text = shell_.notifications.get(0);
    if (!text) return;
    printf("\033[1G");
    for (size_t begin = 0; begin <= text->size();) {
        const std::string piece{text->substr(begin, text->find("\r\n", begin) - begin)};
        printf("\033[96m[%s]\033[0m %s\033[0m\033[0K\r\n",
               shell_.prompt ? shell_.prompt : "notification", piece.c_str());
        begin += piece.size() + 2;
    }
    cli_shell_line_full_rerender(line_);
    if (completions_.is_displaying) cli_shell_completions_full_rerender(completions_);
    vesk_thread_stdout_flush();
    shell_.progress.set(kFlagPrinted);
}

std::vector<std::string> Session::list_commands() const {
    std::vector<std::string> names = cli_registry_get_commands(shell_.registry);
    for (std::string& name : cli_registry_get_commands(own_registry_.get())) {
        names.push_back(std::move(name));
    }
    return names;
}

void Session::cli_shell_execute_command(std::string_view command_line) {
    const std::string name{text_take_until(command_line, ' ')};
    std::string args{command_line};

    CliRegistryCommand command;
    if (!cli_registry_get_command(shell_.registry, name, &command) &&
        !cli_registry_get_command(own_registry_.get(), name, &command)) {
        printf("\033[31mcould not find command `%s`, try `help`\033[0m", name.c_str());
        return;
    }
    if (!(command.flags & CliCommandFlagParallelUnsafe)) {
        run_unless_running(name, command, args);
        return;
    }

    const vesk::Record<Loader> loader{"loader"};
    if (!loader_lock(loader.get())) {
        printf("\033[31mthis command cannot be run while an application is open\033[0m");
        return;
    }
    run_unless_running(name, command, args);
    loader_unlock(loader.get());
}

void Session::run_unless_running(const std::string& name, const CliRegistryCommand& command,
                                 std::string& args) {
    if (command.run_semaphore && !command.run_semaphore->acquire(0)) {
        printf("\033[31mcommand `%s` can only be run once, "
               "try closing other instances of the CLI shell\033[0m",
               name.c_str());
        return;
    }
    run_command(name, command, args);
    if (command.run_semaphore) command.run_semaphore->release();
}

void Session::run_command(const std::string& name, const CliRegistryCommand& command,
                          std::string& args) {
    if (command.flags & CliCommandFlagUseShellThread) {
        command.execute_callback(shell_.pipe, &args, command.context);
        return;
    }
    const auto cli_command_thread = [&] {
        if (!(command.flags & CliCommandFlagDontAttachStdio)) pipe_install_as_stdio(shell_.pipe);
        command.execute_callback(shell_.pipe, &args, command.context);
        vesk_thread_stdout_flush();
    };
    detach_pipe();
    vesk::Thread thread{name.c_str(), command.stack_depth, cli_command_thread};
    thread.start();
    thread.join();
    attach_pipe();
}

void run_shell(CliShell& shell) {
    if (pipe_state(shell.pipe) == PipeStateOpen) Session{shell}.run();
    shell.progress.set(kFlagEnded);
    if (shell.free_pipe_on_exit) pipe_free(shell.pipe);
}

} // namespace

CliShell* cli_shell_alloc(CliShellMotd motd, void* context, PipeSide* pipe, CliRegistry* registry,
                          const CliCommandExternalConfig* ext_config) {
    vesk_check(motd && pipe && registry);
    return new CliShell{motd, context, pipe, registry, ext_config};
}

void cli_shell_free(CliShell* shell) {
    vesk_check(shell);
    delete shell;
}

void cli_shell_set_prompt(CliShell* shell, const char* prompt) {
    vesk_check(shell && shell->thread.stopped());
    shell->prompt = prompt;
}

void cli_shell_free_pipe_on_exit(CliShell* shell) {
    vesk_check(shell && shell->thread.stopped());
    shell->free_pipe_on_exit = true;
}

void cli_shell_start(CliShell* shell) {
    vesk_check(shell);
    shell->thread.start();
}

void cli_shell_join(CliShell* shell) {
    vesk_check(shell);
    shell->thread.join();
}

void cli_shell_notification_print(CliShell* shell, std::string_view text) {
    vesk_check(shell);
    const vesk::Lock lock{shell->notifier_mutex};
    // The queue is full only after the end, when nobody has taken the previous text.
    if (!shell->notifications.put(text, 0)) return;
    shell->progress.wait(kFlagPrinted | kFlagEnded, VeskFlagNoClear);
    shell->progress.clear(kFlagPrinted);
}
