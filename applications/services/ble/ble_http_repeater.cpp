#include "applications/services/ble/ble_http_repeater.h"

#include "lib/network/mongoose_loop.h"

#include "lib/toolbox/text.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>

namespace {

constexpr char TAG[] = "BleHttp";

constexpr char kServerUrl[] = "http://127.0.0.1:80";
constexpr uint32_t kTransmitTimeoutMs = 4000;
constexpr int kErrorPauseMs = 500;
/// Outlasts that pause. Every BLE command waits meanwhile.
constexpr uint32_t kHandOverTimeoutMs = 1000;
/// For a server that does not read. The central cannot be held back without holding up all of BLE.
constexpr size_t kMaxBacklog = 64 * 1024;
/// Beyond what the server takes, which then refuses the request and closes.
constexpr size_t kMaxFollowedHead = 16 * 1024;

/// The value of the head's Content-Length, 0 without one, or nothing if the body cannot be counted.
std::optional<size_t> body_length_of(std::string_view head) {
    size_t length = 0;
    for (size_t end = head.find("\r\n"); end != head.npos;) {
        const size_t start = end + 2;
        end = head.find("\r\n", start);
        const std::string_view line = head.substr(start, end - start);
        const std::string_view name = line.substr(0, line.find(':'));
        if (name.size() == line.size()) continue;
        std::string_view value = line.substr(name.size() + 1);
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        if (text_equal_ignoring_case(name, "Transfer-Encoding")) return std::nullopt;
        if (!text_equal_ignoring_case(name, "Content-Length")) continue;
        const auto [rest, error] =
            std::from_chars(value.data(), value.data() + value.size(), length);
        if (error != std::errc{} || rest == value.data()) return std::nullopt;
    }
    return length;
}

} // namespace

void BleHttpRequestFollower::take(std::string_view bytes) {
    while (!bytes.empty() && state_ != State::Lost) {
        if (state_ == State::Body) {
            const size_t taken = std::min(body_left_, bytes.size());
            bytes.remove_prefix(taken);
            if ((body_left_ -= taken) == 0) state_ = State::Idle;
            continue;
        }
        if (state_ == State::Idle) {
            // Blank lines between requests are allowed, and belong to neither.
            const size_t start = bytes.find_first_not_of("\r\n");
            if (start == bytes.npos) return;
            bytes.remove_prefix(start);
            state_ = State::Head;
        }
        const size_t searched_from = head_.size() < 3 ? 0 : head_.size() - 3;
        const size_t old_size = head_.size();
        const size_t taken = std::min(bytes.size(), kMaxFollowedHead - old_size);
        head_.append(bytes.substr(0, taken));
        const size_t end = head_.find("\r\n\r\n", searched_from);
        if (end == head_.npos) {
            bytes.remove_prefix(taken);
            if (head_.size() == kMaxFollowedHead) state_ = State::Lost;
            continue;
        }
        // What comes after the head's end is the body's, or the next request's.
        const size_t head_size = end + 4;
        bytes.remove_prefix(head_size - old_size);
        head_.resize(head_size);
        end_head();
    }
}

void BleHttpRequestFollower::end_head() {
    const std::optional<size_t> length = body_length_of(head_);
    head_.clear();
    body_left_ = length.value_or(0);
    state_ = !length ? State::Lost : body_left_ > 0 ? State::Body : State::Idle;
}

BleHttpRepeater::BleHttpRepeater(Ble* ble)
    : ble_{ble}, sender_{ble, BleUartChannelNordic, kTransmitTimeoutMs} {
    VESK_LOG_D(TAG, "Start ble repeater");
    thread_.start();
    has_started_.acquire();

    ble_uart_set_rx_callback(ble, BleUartChannelNordic, [this](ByteView value) {
        hand_over([this, bytes = std::string{text_view(value)}] {
            follower_.take(bytes);
            last_write_ms_ = mg_millis();
            request_ += bytes;
            send_to_server();
        });
    });
    ble_uart_set_session_callback(ble, [this](ByteView value) { on_session_written(value); });
}

BleHttpRepeater::~BleHttpRepeater() {
    VESK_LOG_D(TAG, "Stop ble repeater");
    ble_uart_set_rx_callback(ble_, BleUartChannelNordic, {});
    ble_uart_set_session_callback(ble_, {});
    exit_ = true;
    sender_.cancel();
    loop_->stop();
}

void BleHttpRepeater::on_session_written(ByteView value) {
    if (value.size() != sizeof(uint32_t)) {
        VESK_LOG_W(TAG, "Wrong session data size");
    } else if (ByteReader{value}.u32() != 0) {
        VESK_LOG_W(TAG, "Session not 0, ignore");
    } else {
        VESK_LOG_W(TAG, "Session reset from remote");
        hand_over([this] { reset_session(); });
    }
}

void BleHttpRepeater::hand_over(std::function<void()> work) {
    if (loop_->calls.post(std::move(work), kHandOverTimeoutMs)) return;
    VESK_LOG_W(TAG, "Session reset, the relay takes no data");
    has_lost_bytes_ = true;
}

void BleHttpRepeater::run() {
    MongooseLoop loop;
    loop_ = &loop;
    has_started_.release();
    connect();
    loop.run();
    VESK_LOG_D(TAG, "Ble repeater stopped");
}

void BleHttpRepeater::connect() {
    const auto handler = [](mg_connection* connection, int event, void*) {
        static_cast<BleHttpRepeater*>(connection->fn_data)->on_event(*connection, event);
    };
    mg_connect(loop_->manager.get(), kServerUrl, handler, this);
}

void BleHttpRepeater::on_event(mg_connection& connection, int event) {
    if (exit_) return;
    switch (event) {
    case MG_EV_CONNECT:
        if (previous_request_num_ == current_request_num_) ++current_request_num_;
        VESK_LOG_D(TAG, "Session: %" PRIu32, current_request_num_);
        connection_ = &connection;
        return send_to_server();
    case MG_EV_READ: return send_to_central(connection);
    case MG_EV_POLL:
        if (&connection == connection_) check_request_progress();
        return;
    case MG_EV_CLOSE: return on_closed();
    case MG_EV_ERROR:
        reset_session();
        VESK_LOG_W(TAG, "Session reset due to error, pause for %d ms", kErrorPauseMs);
        return vesk_delay_ms(kErrorPauseMs);
    }
}

void BleHttpRepeater::check_request_progress() {
    if (!follower_.is_unfinished() ||
        mg_millis() - last_write_ms_ < kBleHttpUnfinishedRequestTimeoutMs) {
        return;
    }
    VESK_LOG_W(TAG, "Session reset, the request was left unfinished");
    reset_session();
}

void BleHttpRepeater::on_closed() {
    connection_ = nullptr;
    follower_.reset();
    connect();
    ble_uart_session_set_value(ble_, current_request_num_);
    previous_request_num_ = current_request_num_;
}

void BleHttpRepeater::send_to_server() {
    if (has_lost_bytes_.exchange(false)) return reset_session();
    if (request_.size() + (connection_ ? connection_->send.len : 0) > kMaxBacklog) {
        VESK_LOG_W(TAG, "Session reset, the server takes no data");
        return reset_session();
    }
    if (!connection_ || request_.empty()) return;
    mg_send(connection_, request_.data(), request_.size());
    request_.clear();
}

void BleHttpRepeater::send_to_central(mg_connection& connection) {
    // After a reset, the rest of the old reply is of no use to the central.
    ByteView rest = byte_view(connection.recv.buf, connection_ ? connection.recv.len : 0);
    while (!rest.empty()) {
        const ByteView value = rest.first(std::min<size_t>(rest.size(), kBleUartMaxSize));
        if (!sender_.send(value)) {
            if (!exit_) VESK_LOG_W(TAG, "Session reset by timeout");
            reset_session();
            break;
        }
        rest = rest.subspan(value.size());
    }
    connection.recv.len = 0;
}

void BleHttpRepeater::reset_session() {
    current_request_num_ = previous_request_num_ = 0;
    request_.clear();
    follower_.reset();
    if (connection_) std::exchange(connection_, nullptr)->is_draining = true;
}
