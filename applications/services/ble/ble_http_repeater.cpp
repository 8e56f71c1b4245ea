#include "applications/services/ble/ble_http_repeater.h"

#include "lib/network/mongoose_loop.h"

#include <algorithm>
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

} // namespace

BleHttpRepeater::BleHttpRepeater(Ble* ble)
    : ble_{ble}, sender_{ble, BleUartChannelNordic, kTransmitTimeoutMs} {
    VESK_LOG_D(TAG, "Start ble repeater");
    thread_.start();
    has_started_.acquire();

    ble_uart_set_rx_callback(ble, BleUartChannelNordic, [this](ByteView value) {
        hand_over([this, bytes = std::string{text_view(value)}] {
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
    case MG_EV_CLOSE: return on_closed();
    case MG_EV_ERROR:
        reset_session();
        VESK_LOG_W(TAG, "Session reset due to error, pause for %d ms", kErrorPauseMs);
        return vesk_delay_ms(kErrorPauseMs);
    }
}

void BleHttpRepeater::on_closed() {
    connection_ = nullptr;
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
    if (connection_) std::exchange(connection_, nullptr)->is_draining = true;
}
