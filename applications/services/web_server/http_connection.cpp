#include "applications/services/web_server/http_connection.h"

#include "applications/services/web_server/http_api/api_access.h"
#include "applications/services/web_server/http_pending_reply.h"
#include "applications/services/web_server/web_server_i.h"
#include "lib/netstat/netstat.h"
#include "lib/toolbox/text.h"

#include <algorithm>

namespace {

constexpr char TAG[] = "HttpSrv";

constexpr size_t kMaxHeadSize = 8 * 1024;
/// Room for a drawing of 100 elements with all their keys, or a bitmap that fills either display.
constexpr size_t kMaxBodySize = 96 * 1024;
constexpr size_t kMaxBodyValues = 2560;
/// A body is held as text, as a tree, and as the pixels that it may describe.
constexpr size_t kBodyExpansion = 6;
/// Also covers the tree of a small body of many values.
constexpr size_t kHeapReserve = 320 * 1024;
/// For the unfinished requests of all clients together, who need no credential to send them.
constexpr size_t kMaxBuffered = 384 * 1024;
/// The buffers that a file in transit comes to fill, lwIP's included.
constexpr size_t kTransferCost = 32 * 1024;
constexpr size_t kUploadBufferSize = 16 * 1024;
constexpr size_t kMaxWebSocketBacklog = 16 * 1024;
/// Most replies are short, and a hundred of them may wait at once.
constexpr size_t kSendGranularity = 256;

/// How long half a request, or a reply that nobody reads, may stand still.
constexpr uint32_t kStallTimeoutMs = 30000;
/// The sockets are shared with the shell and the cloud link, and anybody may connect. With more
/// connections than this, each has only `kStallTimeoutMs` to deliver its next request.
constexpr size_t kMaxPatientConnections = 32;
/// Each connection takes one of the network's 128 connection objects, which would run out for
/// connections that lwIP has accepted on our behalf and the servers' own sockets beyond this. Past
/// it a newcomer closes a connection that waits idle, and past 109 objects in use, where the
/// network counts as overloaded, so does a new request.
constexpr size_t kMaxConnections = 100;
/// Closing with unread data resets the connection, which can destroy a refusal on its way. So the
/// rest of a refused body is read and dropped, for at most this long.
constexpr uint32_t kLingerMs = 2000;
constexpr size_t kUnknownLength = SIZE_MAX;

/// Whether a Connection header's value lists `option`.
bool lists(std::string_view value, std::string_view option) {
    for (std::string_view rest = value; !rest.empty();) {
        if (text_equal_ignoring_case(text_trim(text_take_until(rest, ',')), option)) return true;
    }
    return false;
}

/// Whether the Connection header among `headers`, whole lines, lists `option`.
bool says(std::string_view headers, std::string_view option) {
    for (std::string_view rest = headers; !rest.empty();) {
        std::string_view value = text_take_until(rest, '\n');
        const std::string_view name = text_take_until(value, ':');
        if (text_equal_ignoring_case(text_trim(name), "Connection") && lists(value, option)) {
            return true;
        }
    }
    return false;
}

/// Whether the request's Connection header lists `option`.
bool asks_for(const HttpRequest& request, std::string_view option) {
    return lists(request.header("Connection").value_or(""), option);
}

/// Before HTTP/1.1 a connection ended with its reply unless the client asked to keep it, and
/// there were no interim replies.
bool is_before_1_1(const HttpRequest& request) {
    const std::string_view version{request.message.proto.buf, request.message.proto.len};
    return version.size() != 8 || version.substr(5) < "1.1";
}

bool keeps_connection(const HttpRequest& request) {
    return is_before_1_1(request) ? asks_for(request, "keep-alive") : !asks_for(request, "close");
}

} // namespace

std::string http_error_body(std::string_view text) {
    return Json::object().set("error", text).print() + "\n";
}

bool http_heap_can_spare(size_t bytes) {
    return memmgr_get_free_heap() >= kHeapReserve + bytes &&
           (bytes == 0 || memmgr_heap_get_max_free_block() >= kHeapReserve / 4 + bytes);
}

HttpConnection::HttpConnection(mg_connection& connection, HttpRoutes routes)
    : raw_{connection}, routes_{routes}, is_from_wifi_{is_connection_on_netif(*this,
                                                                              NetworkNetifWifi)},
      progress_ms_{mg_millis()}, ready_ms_{progress_ms_} {
    ++count_;
    raw_.send.align = kSendGranularity;
    on_accept();
}

HttpConnection::~HttpConnection() {
    --count_;
    if (on_close_) on_close_();
}

HttpConnection& HttpConnection::of(mg_connection& connection) {
    vesk_check(connection.fn_data);
    return *static_cast<HttpConnection*>(connection.fn_data);
}

// Answers

bool HttpConnection::is_answered() const {
    return raw_.send.len > 0 || upload_ || pending_;
}

HttpConnection& HttpConnection::closing() {
    closing_ = true;
    return *this;
}

void HttpConnection::reply(int status, const char* headers, std::string_view body) {
    // Mongoose would grow the buffer in small steps, copying it each time.
    mg_iobuf_resize(&raw_.send, raw_.send.len + body.size() + kSendGranularity);
    mg_http_reply(&raw_, status, headers, "%.*s", static_cast<int>(body.size()), body.data());
    // The head still gives the body's length, as it would to a GET. The body would be taken for
    // the start of the next reply.
    if (answers_head_) raw_.send.len -= body.size();
    raw_.is_resp = 1;
    progress_ms_ = mg_millis();
    pending_.reset();
    // A deferred reply comes outside any event of the connection.
    frame_reply();
}

/// Every reply's head passes here before it leaves, whoever wrote it: a route, a refusal, or
/// Mongoose serving a file. A client that reads the reply's version keeps the connection unless
/// the head says close, and one that knows only HTTP/1.0 keeps it only if the head says keep-alive.
/// So the head says close on a connection that ends with it, and keep-alive to such a client on
/// one that stays.
void HttpConnection::frame_reply() {
    if (is_framed_ || phase_ == Phase::WebSocket || raw_.send.len == 0) return;
    const std::string_view sent{reinterpret_cast<const char*>(raw_.send.buf), raw_.send.len};
    const size_t head_end = sent.find("\r\n\r\n");
    const int status = http_api_extract_status(raw_);
    if (head_end == sent.npos || status < 0) return;
    is_framed_ = true;
    // An interim reply leaves the connection to the final one.
    if (status < 200) return;

    const std::string_view headers = sent.substr(0, head_end + 2);
    // Whichever route chose the headers, a connection that says it closes does. Before the body
    // has arrived, every reply is the last.
    closing_ = closing_ || phase_ != Phase::Reply || says(headers, "close");
    if (!closing_ && !is_before_1_1_) return;
    const std::string_view option = closing_ ? "close" : "keep-alive";
    if (says(headers, option)) return;
    const std::string line = "Connection: " + std::string{option} + "\r\n";
    mg_iobuf_add(&raw_.send, head_end + 2, line.data(), line.size());
}

void HttpConnection::reply_json(std::string_view body, int status) {
    const bool is_last = closing_ || phase_ != Phase::Reply;
    reply(status, is_last ? kHttpClosingJsonHeaders : kHttpJsonHeaders, body);
}

void HttpConnection::reply_ok() {
    reply_json("{\"result\":\"OK\"}\n");
}

void HttpConnection::reply_error(int status, std::string_view text) {
    reply_json(http_error_body(text), status);
}

void HttpConnection::reply_overloaded() {
    reply(508, kHttpJsonHeaders, http_error_body("Resource Limit Reached"));
}

HttpPendingReply& HttpConnection::defer() {
    pending_ = std::make_unique<HttpPendingReply>(raw_);
    return *pending_;
}

void HttpConnection::start_upload(std::unique_ptr<HttpUpload> upload) {
    vesk_check(phase_ == Phase::Head);
    upload_ = std::move(upload);
}

void HttpConnection::upgrade(const HttpRequest& request, std::unique_ptr<HttpWebSocket> socket) {
    vesk_check(phase_ == Phase::Reply && request.method == HttpMethodWebSocket);
    phase_ = Phase::WebSocket;
    socket_ = std::move(socket);
    mg_ws_upgrade(&raw_, &request.message, "Access-Control-Allow-Origin: *\r\n");
}

// Events

void HttpConnection::handle_event(int event, void* data) {
    // As a connection closes, Mongoose delivers a request that was cut short as if it were whole.
    if (raw_.is_closing) return;

    switch (event) {
    case MG_EV_HTTP_HDRS:
        // The event repeats until the body is whole.
        if (phase_ == Phase::Head) on_head(HttpRequest{*static_cast<mg_http_message*>(data)});
        break;
    case MG_EV_HTTP_MSG: on_request(HttpRequest{*static_cast<mg_http_message*>(data)}); break;
    case MG_EV_WS_OPEN: socket_->on_open(raw_); break;
    case MG_EV_WS_MSG:
    case MG_EV_WS_CTL: socket_->on_message(raw_, *static_cast<mg_ws_message*>(data)); break;
    case MG_EV_READ:
    case MG_EV_WRITE:
        progress_ms_ = mg_millis();
        advance();
        break;
    case MG_EV_POLL:
        on_poll(*static_cast<uint64_t*>(data));
        advance();
        break;
    }
    // Mongoose sends only between events.
    frame_reply();
}

/// A Wi-Fi peer that finds no room closes its own connection: it must not take the owner's.
void HttpConnection::on_accept() {
    if (count_ > kMaxConnections && !make_room() && is_from_wifi_) raw_.is_closing = 1;
    offer_if_idle();
}

void HttpConnection::on_head(const HttpRequest& request) {
    answers_head_ = request.method == HttpMethodHead;
    const bool is_chunked = request.header("Transfer-Encoding").has_value();
    if (request.message.head.len > kMaxHeadSize) {
        reply_too_large();
    } else if ((netstat_is_overloaded(NetstatLogOnOverload) && !make_room()) ||
               is_short_of_heap()) {
        reply_overloaded();
    } else {
        http_handle_headers(routes_, *this, request);
        if (!is_answered() && request.content_length() > kMaxBodySize) reply_too_large();
    }

    if (!is_answered()) {
        // After a POST without a length, Mongoose would skip the start of the next request.
        if (!request.header("Content-Length")) request.add_header("Content-Length", "0");
        phase_ = Phase::Body;
        return invite_body(request);
    }

    http_api_log_access(raw_, request, http_api_extract_status(raw_));
    unread_ = is_chunked ? kUnknownLength : request.content_length();
    if (upload_) invite_body(request);
    // This also makes Mongoose stop parsing: the rest arrives as plain bytes.
    mg_iobuf_del(&raw_.recv, 0, request.message.head.len);
    if (upload_) {
        phase_ = Phase::Upload;
        mg_iobuf_resize(&raw_.recv, std::max(raw_.recv.len, kUploadBufferSize));
    } else {
        abandon_request(unread_);
    }
}

/// A client that asks before it sends a large body, as curl does, would otherwise pause first.
void HttpConnection::invite_body(const HttpRequest& request) {
    constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    const bool asks =
        text_equal_ignoring_case(request.header("Expect").value_or(""), "100-continue");
    if (!asks || is_before_1_1(request) || raw_.recv.len > request.message.head.len) return;
    // Past the send buffer, where it would count as the answer.
    mg_io_send(&raw_, kContinue.data(), kContinue.size());
}

void HttpConnection::on_request(const HttpRequest& request) {
    phase_ = Phase::Reply;
    // Known before the route answers, so that its reply can say so.
    closing_ = closing_ || !keeps_connection(request);
    is_before_1_1_ = is_before_1_1(request);
    const std::string_view body = request.body();
    if (body.size() > kMaxBodySize || !Json::is_within_limits(body, kMaxBodyValues)) {
        closing().reply_too_large();
    } else if (!http_heap_can_spare(body.size() * kBodyExpansion)) {
        closing().reply_overloaded();
    } else {
        http_handle_request(routes_, *this, request);
        if (!is_answered()) reply_bad_request();
    }
    http_api_log_access(raw_, request, http_api_extract_status(raw_));
    // Holds Mongoose's parser back, so that every request starts at the front of the buffer.
    raw_.is_resp = 1;
}

/// `now` is as old as the readiness flags, so time that another route has since spent does not
/// count against this client.
void HttpConnection::on_poll(uint64_t now) {
    const bool awaits_client = upload_ || raw_.send.len > 0 || (raw_.recv.len > 0 && !pending_);
    if (has_outstayed(now)) {
        raw_.is_closing = 1;
    } else if (!awaits_client || raw_.is_readable || raw_.is_writable) {
        progress_ms_ = std::max(progress_ms_, now);
    } else if (upload_ && now >= progress_ms_ + upload_->idle_timeout_ms) {
        VESK_LOG_E(TAG, "Connection data timeout (%lu)", raw_.id);
        reply_error(408, "Upload timeout");
        abandon_request(0);
    } else if (now >= progress_ms_ + kStallTimeoutMs) {
        raw_.is_closing = 1;
    }
}

bool HttpConnection::has_outstayed(uint64_t now) const {
    const bool awaits_request = phase_ == Phase::Head || phase_ == Phase::Body;
    return count_ > kMaxPatientConnections && awaits_request && !raw_.is_readable &&
           now >= ready_ms_ + kStallTimeoutMs;
}

/// Waits for its next request with nothing in hand, so it costs its client only a reconnection.
bool HttpConnection::is_idle() const {
    return phase_ == Phase::Head && raw_.recv.len == 0 && raw_.send.len == 0 && !upload_ &&
           !pending_ && !raw_.is_closing;
}

/// Past the web server's own limit it closes such a connection itself, but the network may run out
/// of connections first, to the shell's sessions among others. Then it is the network that makes
/// room, and it knows only of those offered to it.
void HttpConnection::offer_if_idle() {
    if (is_idle()) network_tcp_offer_idle(static_cast<int>(reinterpret_cast<size_t>(raw_.fd)));
}

bool HttpConnection::may_displace(const HttpConnection& other) const {
    return &other != this && other.is_idle() && (other.is_from_wifi_ || !is_from_wifi_);
}

/// Closes the connection that has waited longest for its next request, of those that this one may
/// displace: a Wi-Fi peer's, and only if this is the owner's, one of the owner's own.
bool HttpConnection::make_room() {
    // Mongoose lists the newest connection first, so of those ready in the same millisecond the
    // last one seen is the oldest.
    HttpConnection* chosen = nullptr;
    const auto rank = [](const HttpConnection& http) {
        return std::pair{!http.is_from_wifi_, http.ready_ms_};
    };
    for (mg_connection* other = raw_.mgr->conns; other; other = other->next) {
        if (!other->is_accepted || !other->fn_data) continue;
        HttpConnection& candidate = of(*other);
        if (may_displace(candidate) && (!chosen || rank(candidate) <= rank(*chosen))) {
            chosen = &candidate;
        }
    }
    if (chosen) chosen->raw_.is_closing = 1;
    return chosen != nullptr;
}

// Progress

void HttpConnection::advance() {
    if (phase_ == Phase::Head || phase_ == Phase::Body) limit_buffering();
    if (phase_ == Phase::Upload) feed_upload();
    if (phase_ == Phase::Reply) finish_reply();
    if (phase_ == Phase::WebSocket) {
        // A peer that sends pings and reads no pongs must not fill the heap, nor a huge frame.
        raw_.is_full = raw_.send.len > kMaxWebSocketBacklog;
        if (raw_.recv.len > kMaxWebSocketBacklog) raw_.is_closing = 1;
    }

    if (raw_.recv.len == 0 && !upload_) mg_iobuf_free(&raw_.recv);
    if (raw_.send.len == 0) mg_iobuf_free(&raw_.send);
}

/// Grows the buffer ahead of Mongoose, which would not ask whether the heap can afford it.
void HttpConnection::limit_buffering() {
    const size_t limit = kMaxHeadSize + (phase_ == Phase::Body ? kMaxBodySize : 0);
    if (raw_.recv.len > limit) {
        reply_too_large();
        return abandon_request(kUnknownLength);
    }
    if (raw_.recv.len == 0 || raw_.recv.len < raw_.recv.size) return;

    const size_t size = std::min(2 * raw_.recv.len, limit + 1);
    if (load().buffered + size > kMaxBuffered || !http_heap_can_spare(size)) {
        reply_overloaded();
        return abandon_request(kUnknownLength);
    }
    mg_iobuf_resize(&raw_.recv, size);
}

void HttpConnection::feed_upload() {
    if (const size_t received = std::exchange(raw_.recv.len, 0)) {
        const size_t taken = std::min(received, unread_);
        unread_ -= taken;
        upload_->on_data(*this, {raw_.recv.buf, taken}, received - taken);
        progress_ms_ = mg_millis();
    }
    if (unread_ == 0 && raw_.send.len == 0) upload_->on_complete(*this);
    if (raw_.send.len > 0) abandon_request(unread_);
}

/// After a reply that came before the request was read as HTTP to its end.
void HttpConnection::abandon_request(size_t unread) {
    upload_.reset();
    phase_ = Phase::Reply;
    closing_ = true;
    unread_ = unread;
    linger_until_ = mg_millis() + kLingerMs;
}

void HttpConnection::finish_reply() {
    if (closing_) {
        unread_ -= std::min(std::exchange(raw_.recv.len, 0), unread_);
        if (mg_millis() >= linger_until_) unread_ = 0;
    }
    const bool is_sent = !pending_ && !is_sending_file() && raw_.send.len == 0;
    if (!is_sent || closing_) {
        raw_.is_resp = 1;
        raw_.is_full = unread_ == 0;
        raw_.is_draining = is_sent && unread_ == 0;
        return;
    }

    phase_ = Phase::Head;
    answers_head_ = false;
    is_framed_ = false;
    ready_ms_ = mg_millis();
    raw_.is_resp = raw_.is_full = 0;
    if (raw_.recv.len > 0) {
        // The next request is here already, and nothing else may come to wake its parser.
        long received = 0;
        mg_call(&raw_, MG_EV_READ, &received);
    } else {
        offer_if_idle();
    }
}

/// Mongoose keeps the open file there.
bool HttpConnection::is_sending_file() const {
    return raw_.pfn_data != nullptr;
}

/// The owner's requests reckon with the owner's load alone. Those of Wi-Fi peers reckon with all of
/// it, so what they were let in with still leaves the owner's share when it has grown in full.
HttpConnection::Load HttpConnection::load() const {
    Load load;
    for (mg_connection* other = raw_.mgr->conns; other; other = other->next) {
        if (!other->is_accepted || !other->fn_data) continue;
        const HttpConnection& http = of(*other);
        if (http.is_from_wifi_ && !is_from_wifi_) continue;
        if (http.upload_ || http.is_sending_file()) {
            ++load.transfers;
        } else if (other != &raw_) {
            load.buffered += other->recv.size;
        }
    }
    return load;
}

bool HttpConnection::is_short_of_heap() const {
    return !http_heap_can_spare(load().transfers * kTransferCost);
}
