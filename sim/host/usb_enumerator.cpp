/*
 * Plays the USB host's part in bringing up the device: gives it an address, reads its descriptors
 * and sets up its network function. The constructor queues the first requests, and the handlers of
 * their answers queue further ones, so the queue grows as descriptors show what to ask for. Its
 * owner calls `step` again and again; each call makes one transaction for the front request, which
 * goes through setup, data if it has any, and status. An empty queue means done. Answers are kept
 * as text for `describe`.
 */
#include "sim/host/usb_enumerator.h"

#include <algorithm>

namespace sim {
namespace {

using namespace wire;
using Handshake = UsbDevice::Handshake;

enum RequestType : uint8_t {
    kToDevice = 0x00,
    kToInterface = 0x01,
    kFromDevice = 0x80,
    kClassFromInterface = 0xA1,
    kVendorFromDevice = 0xC0,
};

enum RequestCode : uint8_t {
    kSetAddress = 5,
    kGetDescriptor = 6,
    kSetConfiguration = 9,
    kSetInterface = 11,
    kGetNtbParameters = 0x80,
};

/// The type in the high byte, the index in the low one.
enum DescriptorId : uint16_t {
    kDevice = 0x0100,
    kConfiguration = 0x0200,
    kString = 0x0300,
    kQualifier = 0x0600,
    kOtherSpeed = 0x0700,
    kBos = 0x0F00,
};

constexpr uint8_t kAssignedAddress = 1;
constexpr size_t kControlPacketSize = 64;
// An upper limit, not an expected size: the device ends a shorter answer with a short packet.
constexpr uint16_t kAnyLength = 255;
constexpr uint16_t kUsEnglish = 0x0409;

// Platform capabilities, by the first bytes of their UUIDs on the wire.
constexpr uint32_t kWebUsb = 0x38B60834;
constexpr uint32_t kMicrosoftOs20 = 0xDF60DDD8;

std::string to_hex(View bytes) {
    std::string text;
    for (const uint8_t byte : bytes) {
        for (const int digit : {byte >> 4, byte & 0x0F}) text += "0123456789abcdef"[digit];
    }
    return text;
}

} // namespace

UsbEnumerator::UsbEnumerator(UsbDevice& device) : device_{device} {
    // The address changes in the handler, which runs after the status stage, because the device
    // still answers that stage at its old address.
    ask({kToDevice, kSetAddress, kAssignedAddress}, [this](View) { address_ = kAssignedAddress; });
    read("device", {kFromDevice, kGetDescriptor, kDevice, 0, kAnyLength},
         [this](View descriptor) { on_device(descriptor); });
}

void UsbEnumerator::on_device(View descriptor) {
    read_string("manufacturer", u8(descriptor, 14));
    read_string("product", u8(descriptor, 15));
    read_string("serial", u8(descriptor, 16));
    read("qualifier", {kFromDevice, kGetDescriptor, kQualifier, 0, kAnyLength});
    read("other_speed", {kFromDevice, kGetDescriptor, kOtherSpeed, 0, kAnyLength});
    // A device of USB 2.00 need not know this descriptor, and its refusal would fail the whole
    // enumeration. One that states 2.01 or 2.10 is asked.
    if (le16(descriptor, 2) > 0x0200) {
        read("bos", {kFromDevice, kGetDescriptor, kBos, 0, kAnyLength},
             [this](View bos) { on_bos(bos); });
    }
    read("configuration", {kFromDevice, kGetDescriptor, kConfiguration, 0, kAnyLength},
         [this](View configuration) { on_configuration(configuration); });
}

void UsbEnumerator::on_bos(View bos) {
    // The first step skips the BOS header by its own length, and each capability's first byte
    // leads to the next. A length of zero must end the walk, as it would never move on.
    for (size_t at = u8(bos, 0); u8(bos, at) != 0; at += u8(bos, at)) {
        const View capability = slice(bos, at, u8(bos, at));
        if (be32(capability, 4) == kWebUsb) {
            // The UUID fills bytes 4 to 19 and a version two more, so the request code is at 22
            // and the landing page's index at 23.
            read("webusb_url",
                 {kVendorFromDevice, u8(capability, 22), u8(capability, 23), 2, kAnyLength});
        } else if (be32(capability, 4) == kMicrosoftOs20) {
            // Four bytes of Windows version follow the UUID here, then the set's length at 24 and
            // the request code at 26. The device states the length itself, so `kAnyLength` is not
            // needed.
            read("microsoft_os",
                 {kVendorFromDevice, u8(capability, 26), 0, 7, le16(capability, 24)});
        }
    }
}

void UsbEnumerator::on_configuration(View configuration) {
    const auto function = ncm::find_function(configuration);
    // The configuration states its total length at offset 2. The comparison catches an answer cut
    // short, such as one of a configuration longer than the 255 bytes asked for.
    failed_ = !function || le16(configuration, 2) != configuration.size();
    if (failed_) return;
    function_ = *function;
    read_string("mac", function_.mac_string);
    // The order matters: the function's interfaces can be used only once the device is configured,
    // and `limits_` is known before the data interface switches to its working setting.
    ask({kToDevice, kSetConfiguration, u8(configuration, 5)}, [](View) {});
    ask({kClassFromInterface, kGetNtbParameters, 0, function_.control_interface, 28},
        [this](View parameters) { limits_ = ncm::parse_limits(parameters); });
    ask({kToInterface, kSetInterface, function_.data_setting, function_.data_interface},
        [](View) {});
}

void UsbEnumerator::ask(const Request& request, Handler handler) {
    requests_.emplace_back(request, std::move(handler));
}

void UsbEnumerator::read(const char* name, const Request& request, Handler handler) {
    // The lambda keeps only the pointer `name`, which must stay valid until the answer arrives;
    // the callers pass string literals.
    ask(request, [=, this](View answer) {
        findings_[name] = to_hex(answer);
        handler(answer);
    });
}

void UsbEnumerator::read_string(const char* name, uint8_t index) {
    const auto id = static_cast<uint16_t>(kString | index);
    ask({kFromDevice, kGetDescriptor, id, kUsEnglish, kAnyLength}, [=, this](View utf16) {
        // Skips the descriptor's length and type, then keeps the low byte of each UTF-16 unit: 41
        // 00 becomes "A". This suits characters up to 0xFF.
        for (size_t at = 2; at < utf16.size(); at += 2) {
            findings_[name] += static_cast<char>(utf16[at]);
        }
    });
}

auto UsbEnumerator::step() -> Status {
    if (failed_) return Status::Failed;
    if (requests_.empty()) return Status::Done;

    const Handshake handshake = transact(requests_.front().first);
    // A NAK in the data or status stage leaves `stage_` as it is, so the next call repeats the
    // same transaction.
    if (handshake == Handshake::Nak) return Status::Waiting;
    // Anything else but an ACK, such as a stall, fails the enumeration, and later calls do no more
    // transactions.
    failed_ = handshake != Handshake::Ack;
    if (!failed_ && stage_ == Stage::Over) {
        // The request leaves the queue and the stage is reset before the handler runs, since the
        // handler may queue requests itself. The answer is moved out, which empties `answer_` for
        // the next request; the handler's view of it ends with the call.
        const Handler handler = std::move(requests_.front().second);
        requests_.pop_front();
        stage_ = Stage::Setup;
        handler(std::exchange(answer_, {}));
    }
    return Status::Busy;
}

Handshake UsbEnumerator::transact(const Request& request) {
    const UsbDevice::Target in{address_, 0x80};
    if (stage_ == Stage::Setup) {
        Bytes bytes{request.type, request.request};
        for (const uint16_t field : {request.value, request.index, request.length}) {
            put_le16(bytes, field);
        }
        std::array<uint8_t, 8> packet;
        std::ranges::copy(bytes, packet.begin());
        // A request without data, such as setting the address, goes straight to its status stage.
        stage_ = request.length > 0 ? Stage::Data : Stage::Status;
        return device_.setup(address_, packet);
    }
    if (stage_ == Stage::Data) {
        const size_t before = answer_.size();
        const Handshake handshake = device_.in(in, answer_);
        // A packet of less than 64 bytes ends the data, as does reaching the requested length. A
        // 75-byte answer comes as 64 and 11; one of exactly 64 bytes, with 255 asked for, needs an
        // empty packet after it.
        const bool is_last =
            answer_.size() - before < kControlPacketSize || answer_.size() >= request.length;
        if (handshake == Handshake::Ack && is_last) stage_ = Stage::Status;
        return handshake;
    }
    // The status goes the other way than the data.
    const Handshake handshake =
        request.length > 0 ? device_.out({address_, 0}, {}) : device_.in(in, answer_);
    if (handshake == Handshake::Ack) stage_ = Stage::Over;
    return handshake;
}

void UsbEnumerator::describe(Report& report) const {
    for (const auto& [name, value] : findings_) report.add(name, value);
}

} // namespace sim
