/// HTTP over BLE: joins the Nordic UART to a connection with the device's own web server.
///
/// A central writes its request into "Uart Rx" and gets the reply through "Uart Tx". When the
/// server closes the connection, "Uart Cnt" takes its number (1, 2, 3...) and the next is opened.
/// Writing 0 into "Uart Cnt" starts over, and so does a request that the central leaves unfinished
/// for `kBleHttpUnfinishedRequestTimeoutMs`.
#pragma once

#include "applications/services/ble/ble_uart.h"

#include <string>
#include <string_view>

class MongooseLoop;
struct mg_connection;

/// Otherwise the central's next request would be taken for the rest of the last, which the server
/// may wait for as long as bytes come. A central pauses that long within a request only when its
/// link is about to drop.
inline constexpr uint32_t kBleHttpUnfinishedRequestTimeoutMs = 5000;

/// Follows the requests that a central writes far enough to know whether one is unfinished: its
/// head has not ended, or its body has not reached the length that the head names. A request that
/// it cannot follow (a chunked body, a head longer than any server takes) counts as finished, until
/// `reset`. Pure.
class BleHttpRequestFollower {
public:
    void take(std::string_view bytes);
    bool is_unfinished() const { return state_ == State::Head || state_ == State::Body; }
    void reset() { *this = {}; }

private:
    enum class State { Idle, Head, Body, Lost };

    void end_head();

    State state_ = State::Idle;
    std::string head_;
    size_t body_left_ = 0;
};

/// Runs on its own thread for as long as it exists. Made and destroyed by the BLE thread, which
/// only hands the central's writes over: the connection and the counters are this thread's alone.
class BleHttpRepeater : vesk::Pinned {
public:
    explicit BleHttpRepeater(Ble* ble);
    ~BleHttpRepeater();

private:
    // The BLE thread
    void on_session_written(ByteView value);
    void hand_over(std::function<void()> work);

    // The relay's thread
    void run();
    void connect();
    void on_event(mg_connection& connection, int event);
    void on_closed();
    void send_to_server();
    void send_to_central(mg_connection& connection);
    void reset_session();

    Ble* const ble_;
    BleUartSender sender_;
    MongooseLoop* loop_ = nullptr;
    vesk::Semaphore has_started_{1, 0};
    std::atomic<bool> exit_ = false;
    std::atomic<bool> has_lost_bytes_ = false;

    void check_request_progress();

    mg_connection* connection_ = nullptr; ///< Null unless it is open and takes bytes.
    std::string request_;                 ///< What the central has written while there was none.
    BleHttpRequestFollower follower_;     ///< Of what the central has written on this connection.
    uint64_t last_write_ms_ = 0;
    uint32_t current_request_num_ = 0;
    uint32_t previous_request_num_ = 0;

    vesk::Thread thread_{"BleHttp", 1500, [this] { run(); }};
};
