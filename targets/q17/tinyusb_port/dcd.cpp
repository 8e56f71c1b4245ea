/// TinyUSB's controller driver, on the device side of the USB core. There is one port.

#include "platform/nvic.h"
#include "platform/usb.h"
#include "platform/usb_device.h"

#include <device/dcd.h>
#include <tusb_option.h>

namespace {

namespace core = platform::usb_device;

// Events are reported from dcd_int_handler alone, so this is fixed. TinyUSB hands the flag on to
// osal_queue_send, which then must not wait.
constexpr bool kInIsr = true;

// Turns one event of the core into the matching TinyUSB call. There is no default case, so a
// compiler that checks enum switches can point out a newly added event type.
void report(uint8_t port, const core::Event& event) {
    using enum core::Event::Type;
    switch (event.type) {
    case BusReset: return dcd_event_bus_reset(port, TUSB_SPEED_HIGH, kInIsr);
    case Unplugged: return dcd_event_bus_signal(port, DCD_EVENT_UNPLUGGED, kInIsr);
    case Suspend: return dcd_event_bus_signal(port, DCD_EVENT_SUSPEND, kInIsr);
    case Resume: return dcd_event_bus_signal(port, DCD_EVENT_RESUME, kInIsr);
    // TinyUSB copies the setup packet into its own event, so the bytes need to live only for the
    // duration of this call.
    case Setup: return dcd_event_setup_received(port, event.setup.data(), kInIsr);
    case TransferDone:
        return dcd_event_xfer_complete(port, event.endpoint, event.length, XFER_RESULT_SUCCESS,
                                       kInIsr);
    }
}

} // namespace

bool dcd_init(uint8_t port, const tusb_rhport_init_t*) {
    dcd_connect(port);
    return true;
}

// Drains the core until it has no event left, so that several causes pending at once are all
// handled by a single interrupt.
void dcd_int_handler(uint8_t port) {
    while (const auto event = core::take_event()) report(port, *event);
}

void dcd_int_enable(uint8_t) {
    platform::nvic::enable(core::kInterruptLine);
}

void dcd_int_disable(uint8_t) {
    platform::nvic::disable(core::kInterruptLine);
}

// The core's switch is a disconnect bit, hence the inverted value: false lets the host see the
// device.
void dcd_connect(uint8_t) {
    platform::usb::set_soft_disconnect(false);
}

void dcd_disconnect(uint8_t) {
    platform::usb::set_soft_disconnect(true);
}

void dcd_set_address(uint8_t, uint8_t address) {
    core::set_address(address);
    // The direction bit on its own is the IN side of endpoint 0, and a null buffer of length 0
    // makes an empty packet.
    core::start_transfer(TUSB_DIR_IN_MASK, nullptr, 0); // the status stage is the driver's to send
}

// The configuration offers no remote wake-up, and no class asks for start-of-frame events.
void dcd_remote_wakeup(uint8_t) {}
void dcd_sof_enable(uint8_t, bool) {}

bool dcd_edpt_open(uint8_t, const tusb_desc_endpoint_t* descriptor) {
    core::open_endpoint(descriptor->bEndpointAddress);
    return true;
}

void dcd_edpt_close(uint8_t, uint8_t endpoint) {
    core::close_endpoint(endpoint);
}

// Starts at 1 because endpoint 0 has to keep carrying control requests while the others are torn
// down. Each number is closed in both directions: 1 closes 0x01 and 0x81.
void dcd_edpt_close_all(uint8_t) {
    for (uint8_t number = 1; number < TUP_DCD_ENDPOINT_MAX; ++number) {
        core::close_endpoint(number);
        core::close_endpoint(number | TUSB_DIR_IN_MASK);
    }
}

// Only starts the transfer. Its end arrives later as a TransferDone event through report, and the
// buffer must stay valid until then.
bool dcd_edpt_xfer(uint8_t, uint8_t endpoint, uint8_t* buffer, uint16_t size) {
    core::start_transfer(endpoint, buffer, size);
    return true;
}

void dcd_edpt_stall(uint8_t, uint8_t endpoint) {
    core::set_stalled(endpoint, true);
}

void dcd_edpt_clear_stall(uint8_t, uint8_t endpoint) {
    core::set_stalled(endpoint, false);
}
