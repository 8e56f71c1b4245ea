/// HTTP over BLE: joins the Nordic UART to a connection with the device's own web server.
///
/// A central writes its request into "Uart Rx" and gets the reply through "Uart Tx". When the
/// server closes the connection, "Uart Cnt" takes its number (1, 2, 3...) and the next is opened.
/// Writing 0 into "Uart Cnt" starts over.
#pragma once

#include "applications/services/ble/ble_uart.h"

#include <string>

class MongooseLoop;
struct mg_connection;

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

    mg_connection* connection_ = nullptr; ///< Null unless it is open and takes bytes.
    std::string request_;                 ///< What the central has written while there was none.
    uint32_t current_request_num_ = 0;
    uint32_t previous_request_num_ = 0;

    vesk::Thread thread_{"BleHttp", 1500, [this] { run(); }};
};
