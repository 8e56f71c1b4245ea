#include "lib/fetch/fetch.h"

#include "lib/mongoose_tls/mongoose_tls.h"
#include "lib/network/mongoose_loop.h"
#include "lib/toolbox/text.h"
#include "lib/toolbox/timers.h"

#include <algorithm>
#include <atomic>

struct Fetch {
    FetchRxDataCallback on_rx_data;
    FetchHeaderCallback on_header;
    FetchErrorCallback on_error;
    FetchProgressCallback on_progress;
    bool is_running = false;
    std::atomic<bool> is_stop_requested = false;
};

namespace {

constexpr uint32_t kInactivityTimeoutMs = 5000;
constexpr uint32_t kPollMs = 1000;
constexpr uint32_t kReadsPerReport = 96;

// Mongoose grows the receive buffer by this step, and reads at most what is left of it.
static_assert(MG_IO_SIZE == kFetchMaxPieceSize && kFetchMaxHeadSize % MG_IO_SIZE == 0);

constexpr char kUserAgent[] = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                              "(KHTML, like Gecko) Chrome/138.0.0.0 Safari/537.36";

/// Whether no part of the request can end a line, or the head, before its time.
bool is_well_formed(const FetchRequest& request) {
    using namespace std::string_view_literals;
    const auto is_word = [](std::string_view text) {
        return text.find_first_of(" \t\r\n\0"sv) == text.npos;
    };
    const auto is_line = [](std::string_view text) {
        return !text.empty() && text.find_first_of("\r\n\0"sv) == text.npos;
    };
    return is_word(request.method) && is_word(request.url) &&
           std::ranges::all_of(request.headers, is_line);
}

std::string request_head(const FetchRequest& request) {
    const char* const url = request.url.c_str();
    const mg_str host = mg_url_host(url);
    std::string head = vesk::format(
        "%s %s HTTP/1.0\r\nHost: %.*s\r\nUser-Agent: %s\r\nAccept: */*\r\nConnection: close\r\n",
        request.method.empty() ? "GET" : request.method.c_str(), mg_url_uri(url),
        static_cast<int>(host.len), host.buf, kUserAgent);
    if (!request.body.empty()) {
        head += vesk::format("Content-length: %u\r\n", static_cast<unsigned>(request.body.size()));
    }
    for (const std::string& line : request.headers) head += line + "\r\n";
    return head + "\r\n";
}

uint32_t bytes_per_second(size_t bytes, uint32_t since_tick) {
    const uint64_t elapsed_ms = uint64_t{vesk_get_tick() - since_tick} + 1;
    return static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{bytes} * 1000 / elapsed_ms, UINT32_MAX));
}

/// One request and its response.
class Exchange {
public:
    Exchange(Fetch& fetch, const FetchRequest& request) : fetch_{fetch}, request_{request} {}

    /// False if an error was raised.
    bool run() {
        if (!is_well_formed(request_)) {
            raise_error("Invalid characters in the request");
            return false;
        }
        transfer();
        if (!fetch_.is_stop_requested) check_response();
        return !is_error_occurred_;
    }

private:
    void transfer() {
        MongooseManager manager;
        if (!mg_http_connect(manager.get(), request_.url.c_str(), on_event, this)) {
            return raise_error("Failed to connect to server");
        }
        inactivity_ = coarse_timer_create(kInactivityTimeoutMs);
        while (!is_over_ && !is_error_occurred_ && !fetch_.is_stop_requested) {
            if (coarse_timer_is_expired(inactivity_)) return raise_error("Inactivity timeout");
            if (is_too_slow()) return raise_error("Transfer too slow");
            manager.poll(kPollMs);
        }
    }

    /// Whether a window of the least rate has ended short; starts the next one if not.
    bool is_too_slow() {
        const FetchLeastRate& rate = request_.least_rate;
        if (rate.bytes == 0 || !has_head_ || !coarse_timer_is_expired(rate_window_)) return false;
        if (window_received_bytes_ < rate.bytes) return true;
        start_rate_window();
        return false;
    }

    void start_rate_window() {
        rate_window_ = coarse_timer_create(request_.least_rate.window_ms);
        window_received_bytes_ = 0;
    }

    /// Before the head is whole, Mongoose's parser holds all of it in one buffer.
    void check_head_size(mg_connection* connection) {
        if (has_head_ || connection->recv.len < kFetchMaxHeadSize) return;
        raise_error("Response head too large");
        connection->is_closing = 1;
    }

    void check_response() {
        if (!has_head_) {
            raise_error("Connection closed without a response");
        } else if (progress_.has_total_download_size &&
                   progress_.received_download_size != progress_.total_download_size) {
            raise_error("Incomplete response body");
        }
    }

    static void on_event(mg_connection* connection, int event, void* data) {
        Exchange& self = *static_cast<Exchange*>(connection->fn_data);
        switch (event) {
        case MG_EV_ERROR:
            return self.raise_error(data ? static_cast<const char*>(data) : "Unknown error");
        case MG_EV_CONNECT: return self.send_request(connection);
        case MG_EV_HTTP_HDRS:
            return self.take_head(connection, static_cast<mg_http_message*>(data));
        case MG_EV_READ: self.check_head_size(connection); return self.take_body(connection);
        case MG_EV_CLOSE: return self.finish();
        }
    }

    void send_request(mg_connection* connection) {
        const char* const url = request_.url.c_str();
        if (mg_url_is_ssl(url) && !mongoose_tls_init(connection, url, &request_.tls_config)) {
            return raise_error("Failed to establish TLS connection");
        }
        const std::string head = request_head(request_);
        mg_send(connection, head.data(), head.size());
        if (!request_.body.empty()) mg_send(connection, request_.body.data(), request_.body.size());
    }

    void take_head(mg_connection* connection, mg_http_message* message) {
        if (fetch_.on_header) fetch_.on_header({message->head.buf, message->head.len});
        has_head_ = true;
        started_download_ticks_ = started_raw_ticks_ = vesk_get_tick();
        start_rate_window();

        const int status = mg_http_status(message);
        const bool is_bodiless =
            text_equal_ignoring_case(request_.method, "HEAD") || status == 204 || status == 304;
        if (is_bodiless || mg_http_get_header(message, "Content-Length")) {
            progress_.has_total_download_size = true;
            progress_.total_download_size = is_bodiless ? 0 : message->body.len;
        }
        // Once its buffer is touched, Mongoose detaches its parser and leaves the rest to us.
        mg_iobuf_del(&connection->recv, 0, is_bodiless ? connection->recv.len : message->head.len);
    }

    void take_body(mg_connection* connection) {
        if (!has_head_) return;
        const std::string_view data{reinterpret_cast<const char*>(connection->recv.buf),
                                    connection->recv.len};
        progress_.received_download_size += data.size();
        delta_received_bytes_ += data.size();
        window_received_bytes_ += data.size();
        if (++count_receive_packets_ % kReadsPerReport == 0) {
            report_progress(
                bytes_per_second(std::exchange(delta_received_bytes_, 0), started_raw_ticks_));
            started_raw_ticks_ = vesk_get_tick();
        }
        for (size_t at = 0; fetch_.on_rx_data && at < data.size(); at += kFetchMaxPieceSize) {
            fetch_.on_rx_data(data.substr(at, kFetchMaxPieceSize));
        }
        connection->recv.len = 0;

        // Only now, because the time that the callback took is not the server's fault.
        inactivity_ = coarse_timer_create(kInactivityTimeoutMs);
        is_over_ = progress_.has_total_download_size &&
                   progress_.received_download_size >= progress_.total_download_size;
    }

    void finish() {
        report_progress(
            bytes_per_second(progress_.received_download_size, started_download_ticks_));
        is_over_ = true;
    }

    void report_progress(uint32_t speed) {
        progress_.speed_bytes_per_sec = speed;
        if (fetch_.on_progress) fetch_.on_progress(progress_);
    }

    void raise_error(const char* text) {
        if (!std::exchange(is_error_occurred_, true) && fetch_.on_error) fetch_.on_error(text);
    }

    Fetch& fetch_;
    const FetchRequest& request_;
    FetchProgress progress_;
    CoarseTimer inactivity_;
    CoarseTimer rate_window_;
    size_t window_received_bytes_ = 0;

    uint32_t started_download_ticks_ = 0;
    uint32_t started_raw_ticks_ = 0; ///< The start of the window in which speed is measured.
    size_t delta_received_bytes_ = 0;
    uint32_t count_receive_packets_ = 0;

    bool has_head_ = false;
    bool is_over_ = false;
    bool is_error_occurred_ = false;
};

Fetch& checked(Fetch* fetch) {
    vesk_check(fetch);
    return *fetch;
}

} // namespace

Fetch* fetch_alloc() {
    return new Fetch;
}

void fetch_free(Fetch* fetch) {
    vesk_check(!checked(fetch).is_running);
    delete fetch;
}

void fetch_set_rx_data_callback(Fetch* fetch, FetchRxDataCallback callback) {
    checked(fetch).on_rx_data = std::move(callback);
}

void fetch_set_header_callback(Fetch* fetch, FetchHeaderCallback callback) {
    checked(fetch).on_header = std::move(callback);
}

void fetch_set_error_callback(Fetch* fetch, FetchErrorCallback callback) {
    checked(fetch).on_error = std::move(callback);
}

void fetch_set_progress_callback(Fetch* fetch, FetchProgressCallback callback) {
    checked(fetch).on_progress = std::move(callback);
}

FetchStatus fetch_run(Fetch* fetch, const FetchRequest* request) {
    vesk_check(!checked(fetch).is_running && request);
    vesk_check(request->headers.size() <= kFetchMaxHeaders);
    if (fetch->is_stop_requested.exchange(false)) return FetchStatusAborted;

    fetch->is_running = true;
    const bool is_success = Exchange{*fetch, *request}.run();
    fetch->is_running = false;

    const bool is_stopped = fetch->is_stop_requested.exchange(false);
    if (!is_success) return FetchStatusError;
    return is_stopped ? FetchStatusAborted : FetchStatusOk;
}

void fetch_stop(Fetch* fetch) {
    checked(fetch).is_stop_requested = true;
}

void fetch_clear_stop(Fetch* fetch) {
    checked(fetch).is_stop_requested = false;
}
