/// HTTP is spoken on threads of its own; each request crosses to the board's thread and back.
#include "sim/panel_server.h"

#include <httplib.h>
#include <sys/eventfd.h>

#include <future>
#include <utility>

#include "sim/core/host.h"
#include "sim/core/panel.h"

namespace sim {
namespace {

/// A kept-alive connection holds a thread, and a browser opens six.
constexpr size_t kThreads = 24;

class Mailbox : public host::Source {
public:
    /// Any thread. Blocks until the board has answered.
    panel::Response ask(panel::Request request) {
        const auto answer = std::make_shared<std::promise<panel::Response>>();
        auto response = answer->get_future();
        {
            const std::lock_guard lock{mutex_};
            waiting_.emplace_back(std::move(request), [answer](panel::Response value) {
                answer->set_value(std::move(value));
            });
        }
        eventfd_write(bell_, 1);
        return response.get();
    }

    void prepare(std::vector<pollfd>& descriptors) override {
        descriptors.push_back({bell_, POLLIN, 0});
    }

    void dispatch(std::span<const pollfd> descriptors) override {
        eventfd_t rings;
        if (!descriptors[0].revents || eventfd_read(bell_, &rings) != 0) return;
        std::unique_lock lock{mutex_};
        const auto calls = std::exchange(waiting_, {});
        lock.unlock();
        for (const auto& [request, reply] : calls) panel::handle(request, reply);
    }

    bool is_peer() const override { return false; }

private:
    int bell_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::mutex mutex_;
    std::vector<std::pair<panel::Request, panel::Reply>> waiting_;
};

void forward(Mailbox& mailbox, const httplib::Request& in, httplib::Response& out) {
    // Only the query: the library would also take a binary body for a form.
    httplib::Params query;
    if (const size_t mark = in.target.find('?'); mark != in.target.npos) {
        httplib::detail::parse_query_text(in.target.substr(mark + 1), query);
    }

    const panel::Response response = mailbox.ask(
        {in.method == "HEAD" ? "GET" : in.method, in.path, {query.begin(), query.end()}, in.body});
    out.status = response.status;
    out.set_header("Cache-Control", "no-store");
    for (const auto& [name, value] : response.headers) out.set_header(name, value);
    out.set_content(response.body, response.content_type);
}

} // namespace

uint16_t start_panel_server(uint16_t port) {
    auto& mailbox = *new Mailbox;
    auto& server = *new httplib::Server;
    using Handled = httplib::Server::HandlerResponse;

    // The library would wait for the body of a POST that names no length, as curl's does.
    server.set_pre_routing_handler([&mailbox](const auto& in, auto& out) {
        if (in.has_header("Content-Length")) return Handled::Unhandled;
        forward(mailbox, in, out);
        return Handled::Handled;
    });
    const auto handler = [&mailbox](const httplib::Request& in, httplib::Response& out) {
        forward(mailbox, in, out);
    };
    server.Get(".*", handler).Post(".*", handler);

    server.new_task_queue = [] { return new httplib::ThreadPool{kThreads}; };
    server.set_tcp_nodelay(true).set_keep_alive_max_count(SIZE_MAX);
    // Without the library's SO_REUSEPORT, which would let two simulators share a port.
    server.set_socket_options([](int socket) {
        const int on = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });

    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                      : server.bind_to_port("127.0.0.1", port) ? port
                                                               : -1;
    if (bound <= 0) throw std::runtime_error{"cannot listen on port " + std::to_string(port)};
    std::thread{[&server] { server.listen_after_bind(); }}.detach();
    return static_cast<uint16_t>(bound);
}

} // namespace sim
