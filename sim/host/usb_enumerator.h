/// What a host does on endpoint 0 with a device that has just been reset: gives it an address,
/// reads every descriptor that it points to, and starts its network function.
#pragma once

#include <map>
#include <string>

#include "sim/host/ncm.h"
#include "sim/mcu/usb_device.h"

namespace sim {

class UsbEnumerator {
public:
    enum class Status { Busy, Waiting, Done, Failed };

    explicit UsbEnumerator(UsbDevice& device);

    /// One transaction. After `Waiting` there is nothing to do until the device is ready.
    Status step();

    // Once it is done
    uint8_t address() const { return address_; }
    const ncm::Function& function() const { return function_; }
    ncm::Limits limits() const { return limits_; }

    /// What has been read so far: strings as text, the rest in hexadecimal.
    void describe(Report& report) const;

private:
    using Handler = std::function<void(wire::View answer)>;

    struct Request {
        uint8_t type;
        uint8_t request;
        uint16_t value = 0;
        uint16_t index = 0;
        uint16_t length = 0; ///< Of the answer; no request here sends data.
    };

    void ask(const Request& request, Handler handler);
    void read(
        const char* name, const Request& request, Handler handler = [](wire::View) {});
    void read_string(const char* name, uint8_t index);
    void on_device(wire::View descriptor);
    void on_bos(wire::View bos);
    void on_configuration(wire::View configuration);
    UsbDevice::Handshake transact(const Request& request);

    enum class Stage { Setup, Data, Status, Over };

    UsbDevice& device_;
    uint8_t address_ = 0;
    std::deque<std::pair<Request, Handler>> requests_;
    Stage stage_ = Stage::Setup;
    wire::Bytes answer_;
    bool failed_ = false;

    ncm::Function function_;
    ncm::Limits limits_;
    std::map<std::string, std::string> findings_;
};

} // namespace sim
