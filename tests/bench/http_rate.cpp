/// Requests a second that 16 keep-alive clients get for "/api/version": from the port given, or
/// without one from a bare Mongoose server on the host's sockets.

#include <mongoose.h>

#include <poll.h>

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr size_t kClients = 16;
constexpr std::chrono::seconds kDuration{2};
// HTTP/1.1 keeps the connection open unless told otherwise, so the same socket can send this again
// after each reply.
constexpr std::string_view kRequest = "GET /api/version HTTP/1.1\r\nHost: device\r\n\r\n";
constexpr char kHeaders[] = "Access-Control-Allow-Origin: *\r\nAccess-Control-Allow-Headers: *\r\n"
                            "Content-Type: application/json\r\n";
constexpr char kBody[] = "{\"api_semver\":\"27.14.0\"}\n";

class BareServer {
public:
    BareServer() {
        mg_log_set(MG_LL_ERROR);
        mg_mgr_init(&manager_);
        const auto answer = [](mg_connection* connection, int event, void*) {
            if (event == MG_EV_HTTP_MSG) mg_http_reply(connection, 200, kHeaders, "%s", kBody);
        };
        // Port 0 lets the system pick a free one. Mongoose keeps the port in network byte order,
        // hence the conversion.
        port = mg_ntohs(mg_http_listen(&manager_, "http://127.0.0.1:0", answer, nullptr)->loc.port);
        thread_ = std::jthread{[this](std::stop_token stop) {
            while (!stop.stop_requested()) mg_mgr_poll(&manager_, 50);
            // Freed on the thread that polls, once the loop has ended, so the manager is never
            // freed in the middle of a poll.
            mg_mgr_free(&manager_);
        }};
    }

    uint16_t port = 0;

private:
    mg_mgr manager_{};
    // Declared after `manager_` and so destroyed before it: the destructor requests a stop and
    // joins while the manager still exists.
    std::jthread thread_;
};

bool ask(int socket) {
    return send(socket, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) == std::ssize(kRequest);
}

int connect_to(uint16_t port) {
    const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}};
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return client;
}

void measure(uint16_t port) {
    std::array<pollfd, kClients> clients{};
    std::array<std::string, kClients> replies;
    std::array<long, kClients> answered{};
    long errors = 0;
    for (pollfd& client : clients) {
        // The result of `connect` shows up here: without a connection the send fails, and the
        // first error keeps the loop below from starting.
        client = {connect_to(port), POLLIN};
        errors += !ask(client.fd);
    }

    const auto end = std::chrono::steady_clock::now() + kDuration;
    while (std::chrono::steady_clock::now() < end && errors == 0) {
        poll(clients.data(), clients.size(), 100);
        for (size_t i = 0; i < kClients; ++i) {
            if (!clients[i].revents) continue;
            char buffer[1024];
            const ssize_t size = recv(clients[i].fd, buffer, sizeof buffer, 0);
            // Zero means that the server closed the connection, a negative size that the read
            // failed. Either one ends the measurement.
            errors += size <= 0;
            // A reply may come in pieces, so they are gathered until the text ends as `kBody`
            // does. No reply can run into the next, because a client asks again only after a whole
            // one.
            if (size <= 0 || !replies[i].append(buffer, size).ends_with("}\n")) continue;
            errors += !replies[i].starts_with("HTTP/1.1 200 ") || !replies[i].ends_with(kBody);
            errors += !ask(clients[i].fd);
            replies[i].clear();
            ++answered[i];
        }
    }

    long total = 0;
    for (const long count : answered) {
        total += count;
        // A client that was never answered is an error, so a rate cannot hide a starved
        // connection.
        errors += count == 0;
    }
    // Whole numbers: 100001 replies in 2 seconds give a rate of 50000.
    printf("rate=%ld\nerrors=%ld\n", total / kDuration.count(), errors);
}

} // namespace

int main(int argc, char** argv) {
    // The temporary server lives until the full expression ends, so it keeps answering during the
    // whole of `measure`.
    measure(argc > 1 ? static_cast<uint16_t>(atoi(argv[1])) : BareServer{}.port);
}
