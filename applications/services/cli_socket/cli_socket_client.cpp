#include "applications/services/cli_socket/cli_socket_client.h"

#include "applications/services/cli_socket/tcp_pipe_link.h"
#include "applications/services/cli_u5/cli_u5.h"
#include "lib/cli/cli_shell.h"
#include "lib/netstat/netstat.h"

#include <lwip/tcpip.h>

#include <utility>

namespace {

constexpr char TAG[] = "CliSocketClient";

constexpr size_t kStackSize = 2048;
constexpr size_t kPipeCapacity = 8192;

/// What the HTTP API needs of the heap to answer as usual: the web server turns requests away
/// below 320 KiB, and a drawing wants a block of 384 KiB and its pixels and texts besides.
/// Sessions never take it, however many are left open.
constexpr size_t kApiHeap = 640 * 1024;
/// What one more session takes, which is none of the pools that the overload test watches: its two
/// threads, both pipe buffers and the shell's line and history. Measured at 27 to 30 KiB.
constexpr size_t kSessionHeap = 32 * 1024;
/// Anybody may reach the shell over Wi-Fi once it is let in there, so Wi-Fi sessions leave room for
/// a few of the owner's.
constexpr size_t kOwnerSessionsHeap = 4 * kSessionHeap;

/// Clients take turns from the overload test until their shells have started, so that each one
/// sees what the others took. A crowd that arrives at once would otherwise all pass the test
/// before the first had taken anything. Made on lwIP's thread with the first client.
vesk::Semaphore* admission_turn = nullptr;

constexpr uint32_t kAllEvents = CliSocketClientEventTcpTxDone | CliSocketClientEventDisconnected |
                                CliSocketClientEventShellExit;

std::string overload_banner() {
    return cli_logo("(;_;)") + "\033[91mNetwork stack overloaded. Close some connections (HTTP, "
                               "CLI) and try again later.\033[0m\r\n";
}

/// Made on lwIP's thread; all the rest runs on the client's own.
class CliSocketClient : vesk::Pinned {
public:
    CliSocketClient(tcp_pcb* socket, bool is_from_wifi)
        : peer_{cli_socket_describe_peer(socket)},
          heap_needed_{kApiHeap + kSessionHeap + (is_from_wifi ? kOwnerSessionsHeap : 0)},
          link_{socket, event_flag_} {}
    ~CliSocketClient() { end_turn(); }

    void cli_socket_client_thread() {
        has_turn_ = admission_turn->acquire();
        if (netstat_is_overloaded(NetstatLogOnOverload) || memmgr_get_free_heap() < heap_needed_) {
            end_turn();
            on_lwip_thread([this] { link_.close(overload_banner()); });
        } else {
            run_shell();
        }
    }

private:
    void end_turn() {
        if (std::exchange(has_turn_, false)) admission_turn->release();
    }

    void run_shell() {
        const auto [own_side, shell_pipe] = pipe_alloc(kPipeCapacity, 1);
        PipeSidePtr own_pipe{own_side};
        on_lwip_thread([&] { link_.attach(own_pipe.get()); });

        const vesk::Record<CliRegistry> main_registry{"cli"};
        const CliShellPtr shell{
            cli_shell_alloc(cli_main_motd, nullptr, shell_pipe, main_registry.get(), nullptr)};
        cli_shell_free_pipe_on_exit(shell.get());
        relay(own_pipe.get(), shell.get());

        on_lwip_thread([this] { link_.close(); });
        // The shell sees its pipe break, and ends when it has used up its input.
        own_pipe.reset();
        cli_shell_join(shell.get());
    }

    /// Returns when the peer has gone, or when the shell has ended and all its output is out.
    void relay(PipeSide* pipe, CliShell* shell) {
        vesk::EventLoop loop;
        const auto watch = loop.watch(event_flag_.handle(), VeskEventLoopEventIn, [&] {
            if (!cli_socket_client_event()) loop.stop();
        });
        pipe_attach_to_event_loop(pipe, loop.handle());
        pipe_set_callback_context(pipe, this);
        pipe_set_data_arrived_callback(pipe,
                                       on_link<&TcpPipeLink::cli_socket_client_try_copy_sh2cl>,
                                       VeskEventLoopEventFlagEdge);
        pipe_set_space_freed_callback(pipe, on_link<&TcpPipeLink::cli_socket_client_try_copy_cl2sh>,
                                      VeskEventLoopEventFlagEdge);
        pipe_set_broken_callback(pipe, cli_socket_client_shell_exit_callback,
                                 VeskEventLoopEventFlagOnce);

        cli_shell_start(shell);
        end_turn(); // The shell has taken what it needs.
        VESK_LOG_D(TAG, "Started for %s", peer_.c_str());
        loop.run();
        VESK_LOG_D(TAG, "Stopped for %s", peer_.c_str());
        pipe_detach_from_event_loop(pipe);
    }

    /// Takes the pending events. False when the session is over.
    bool cli_socket_client_event() {
        const uint32_t events = event_flag_.wait(kAllEvents, VeskFlagWaitAny, 0);
        if (events & CliSocketClientEventDisconnected) return false;
        if (events & CliSocketClientEventShellExit) shell_has_ended_ = true;
        bool finished = false;
        if (shell_has_ended_) {
            on_lwip_thread([&] {
                link_.cli_socket_client_try_copy_sh2cl();
                finished = link_.is_output_done();
            });
        }
        return !finished;
    }

    template <void (TcpPipeLink::*Operation)()>
    static void on_link(PipeSide*, void* context) {
        auto* client = static_cast<CliSocketClient*>(context);
        client->on_lwip_thread([client] { (client->link_.*Operation)(); });
    }

    static void cli_socket_client_shell_exit_callback(PipeSide*, void* context) {
        static_cast<CliSocketClient*>(context)->event_flag_.set(CliSocketClientEventShellExit);
    }

    template <class Work>
    void on_lwip_thread(Work work) {
        auto job = [&] {
            work();
            tcpip_semaphore_.release();
        };
        const auto run_job = [](void* arg) { (*static_cast<decltype(job)*>(arg))(); };
        // It fails only while lwIP is out of messages, which it is busy handing back.
        while (tcpip_callback(run_job, &job) != ERR_OK) vesk_delay_tick(1);
        tcpip_semaphore_.acquire();
    }

    const std::string peer_;
    const size_t heap_needed_;
    vesk::EventFlag event_flag_;
    vesk::Semaphore tcpip_semaphore_{1, 0};
    TcpPipeLink link_;
    bool has_turn_ = false; ///< Of `admission_turn`, until the shell runs.
    bool shell_has_ended_ = false;
};

} // namespace

void cli_socket_client_start(tcp_pcb* client_socket, bool is_from_wifi) {
    vesk_check(client_socket);
    if (!admission_turn) admission_turn = new vesk::Semaphore{1, 1};
    vesk::start_detached("CliSocketClient", kStackSize,
                         [client = std::make_shared<CliSocketClient>(client_socket, is_from_wifi)] {
                             client->cli_socket_client_thread();
                         });
}

std::string cli_socket_describe_peer(const tcp_pcb* socket) {
    char address[IPADDR_STRLEN_MAX];
    return vesk::format("%s:%d", ipaddr_ntoa_r(&socket->remote_ip, address, sizeof address),
                        socket->remote_port);
}
