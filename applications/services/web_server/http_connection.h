/// One client of the web server, and the ways in which a route answers it. Server thread only.
///
/// A connection serves one request at a time, and reads no further until the reply has been sent.
/// That, the limits on head and body, and a watch on the free heap bound what clients can claim.
/// Anybody may connect over Wi-Fi, so what the owner's requests (over USB, or from the device
/// itself) may take is never reckoned against what Wi-Fi peers hold, and where room runs short a
/// Wi-Fi peer's idle connection gives way first.
#pragma once

#include "applications/services/web_server/http_request.h"
#include "lib/vesk/vesk.h"

#include <memory>
#include <span>

struct mg_connection;
struct mg_ws_message;
struct HttpHandler;
class HttpConnection;
class HttpPendingReply;

using HttpRoutes = std::span<const HttpHandler>;

#define HTTP_CORS_HEADERS "Access-Control-Allow-Origin: *\r\nAccess-Control-Allow-Headers: *\r\n"
#define HTTP_JSON_HEADERS HTTP_CORS_HEADERS "Content-Type: application/json\r\n"

inline constexpr char kHttpCorsHeaders[] = HTTP_CORS_HEADERS;
inline constexpr char kHttpJsonHeaders[] = HTTP_JSON_HEADERS;
inline constexpr char kHttpClosingJsonHeaders[] = HTTP_JSON_HEADERS "Connection: close\r\n";

/// {"error":"text"} and a line end.
std::string http_error_body(std::string_view text);

/// Whether the heap can give `bytes` to a request and still keep its reserve for the services.
bool http_heap_can_spare(size_t bytes);

/// The receiver of a body that is too large to hold. It is destroyed as soon as it has replied,
/// the client has fallen silent (which gets 408) or the connection has closed.
class HttpUpload : vesk::Pinned {
public:
    explicit HttpUpload(uint32_t idle_timeout_ms) : idle_timeout_ms{idle_timeout_ms} {}
    virtual ~HttpUpload() = default;

    /// The next bytes of the body, and the number of those that came beyond its announced end.
    /// Replies only to refuse.
    virtual void on_data(HttpConnection& http, std::span<const uint8_t> data, size_t excess) = 0;
    /// The whole body has arrived. Must reply.
    virtual void on_complete(HttpConnection& http) = 0;

    const uint32_t idle_timeout_ms;
};

/// The route's end of a WebSocket. It is destroyed when the connection closes.
class HttpWebSocket : vesk::Pinned {
public:
    virtual ~HttpWebSocket() = default;

    virtual void on_open(mg_connection& connection) = 0;
    /// Data frames and control frames alike.
    virtual void on_message(mg_connection& connection, const mg_ws_message& message) = 0;
};

class HttpConnection : vesk::Pinned {
public:
    HttpConnection(mg_connection& connection, HttpRoutes routes);
    ~HttpConnection();

    /// Of a connection that the server has accepted.
    static HttpConnection& of(mg_connection& connection);
    mg_connection& raw() const { return raw_; }

    void handle_event(int event, void* data);

    /// True once the current request has a reply, or somebody who will give it.
    bool is_answered() const;

    /// Makes the next reply the last. Before the body has arrived, every reply is.
    HttpConnection& closing();

    /// Runs `action` when the connection has closed, so after its last reply.
    void when_closed(std::function<void()> action) { on_close_ = std::move(action); }

    /// `headers` are whole lines, and go out as they are. A Connection line follows them where the
    /// client must be told what becomes of the connection.
    void reply(int status, const char* headers, std::string_view body);
    void reply_json(std::string_view body, int status = 200);
    /// Compact, with a line end.
    void reply_object(JsonView body) { reply_json(body.print() + "\n"); }
    void reply_ok();
    void reply_error(int status, std::string_view text);
    void reply_bad_request() { reply_error(400, "Bad Request"); }
    void reply_forbidden() { reply_error(403, "Forbidden"); }
    void reply_not_found() { reply_error(404, "Not Found"); }
    void reply_too_large() { reply_error(413, "Payload Too Large"); }
    void reply_overloaded();

    /// For a reply that depends on another thread. The result lives until the request is answered.
    HttpPendingReply& defer();
    /// From a header callback only.
    void start_upload(std::unique_ptr<HttpUpload> upload);
    size_t unread_body_size() const { return unread_; }
    /// From a request callback only.
    void upgrade(const HttpRequest& request, std::unique_ptr<HttpWebSocket> socket);

private:
    enum class Phase : uint8_t { Head, Body, Upload, Reply, WebSocket };

    /// What the clients hold between them.
    struct Load {
        size_t transfers = 0; ///< Files in transit.
        size_t buffered = 0;  ///< Bytes for the requests of the other connections.
    };

    void on_accept();
    void on_head(const HttpRequest& request);
    void on_request(const HttpRequest& request);
    void on_poll(uint64_t now);

    bool has_outstayed(uint64_t now) const;
    bool is_idle() const;
    void offer_if_idle();
    bool may_displace(const HttpConnection& other) const;
    bool make_room();
    void invite_body(const HttpRequest& request);
    void frame_reply();

    void advance();
    void limit_buffering();
    void feed_upload();
    void abandon_request(size_t unread);
    void finish_reply();
    bool is_sending_file() const;
    Load load() const;
    bool is_short_of_heap() const;

    static inline size_t count_ = 0;

    mg_connection& raw_;
    const HttpRoutes routes_;
    const bool is_from_wifi_;
    Phase phase_ = Phase::Head;
    bool closing_ = false;
    bool answers_head_ = false;  ///< Whose replies have no body.
    bool is_before_1_1_ = false; ///< Whose client keeps a connection only when told to.
    bool is_framed_ = false;     ///< Once the reply's head says what the connection does.
    size_t unread_ = 0;          ///< Of a body that is being uploaded or discarded.
    uint64_t progress_ms_ = 0;   ///< When bytes last moved.
    uint64_t ready_ms_ = 0;      ///< Since when a whole request has been awaited.
    uint64_t linger_until_ = 0;  ///< When discarding gives up.
    std::unique_ptr<HttpUpload> upload_;
    std::unique_ptr<HttpPendingReply> pending_;
    std::unique_ptr<HttpWebSocket> socket_;
    std::function<void()> on_close_;
};
