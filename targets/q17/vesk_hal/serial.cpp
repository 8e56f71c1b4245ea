/// Opening and closing a serial port, and its line settings.
#include <algorithm>
#include <optional>

#include "lib/toolbox/timers.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/clock.h"
#include "vesk_hal/resources.h"
#include "vesk_hal/serial_port.h"

namespace {

namespace usart = platform::usart;
using platform::rcc::Kernel;
using usart::Instance;

// Indexed by `VeskHalSerialId`, so the rows must keep the order of that enum. Pins left out of a
// row become null; a row without RTS and CTS makes `vesk_hal_serial_set_hw_flow_control` do
// nothing.
constexpr std::array<VeskHalSerialResources, VeskHalSerialIdMax> kResources{{
    {Instance::Usart1,
     GpioAltFn7USART1,
     {&gpio_usart1_tx, &gpio_usart1_rx, &gpio_usart1_rts, &gpio_usart1_cts},
     VeskHalInterruptIdUsart1,
     25,
     24,
     VeskHalBusUSART1,
     Kernel::Usart1},
    {Instance::Usart2,
     GpioAltFn7USART2,
     {&gpio_usart2_tx, &gpio_usart2_rx},
     VeskHalInterruptIdUsart2,
     27,
     26,
     VeskHalBusUSART2,
     Kernel::Usart2},
    {Instance::Usart3,
     GpioAltFn7USART3,
     {},
     VeskHalInterruptIdUsart3,
     29,
     28,
     VeskHalBusUSART3,
     Kernel::Usart3},
    {Instance::Uart4,
     GpioAltFn8UART4,
     {},
     VeskHalInterruptIdUart4,
     31,
     30,
     VeskHalBusUART4,
     Kernel::Uart4},
    {Instance::Uart5,
     GpioAltFn8UART5,
     {},
     VeskHalInterruptIdUart5,
     33,
     32,
     VeskHalBusUART5,
     Kernel::Uart5},
    {Instance::Usart6,
     GpioAltFn7USART6,
     {&gpio_log_usart_tx, &gpio_log_usart_rx},
     VeskHalInterruptIdUsart6,
     122,
     121,
     VeskHalBusUSART6,
     Kernel::Usart6},
}};

constexpr uint32_t kMinBaudRate = 10;
constexpr uint32_t kMaxBaudRate = 20'000'000;
// Above this rate the port takes 8 samples per bit instead of 16, which doubles the divider for
// the same clock.
constexpr uint32_t kMaxBaudRateOversampling16 = 10'000'000;
// Must stay sorted for the search in `divider_for`. The position in this table, not the value, is
// what goes to the hardware.
constexpr std::array<uint16_t, 12> kPrescalers{1, 2, 4, 6, 8, 10, 12, 16, 32, 64, 128, 256};

constexpr uint32_t kBothOn = usart::kTransmitterOn | usart::kReceiverOn;

// Indexed by the id in the handle. An empty slot is a closed port.
std::array<std::optional<VeskHalSerial>, VeskHalSerialIdMax> ports;

std::optional<VeskHalSerial>& slot_of(const VeskHalSerialHandle* handle) {
    if (!handle) vesk_crash("Serial: handle is NULL");
    if (handle->id >= VeskHalSerialIdMax) vesk_crash("Invalid serial id");
    return ports[handle->id];
}

/// Gives a pin to the port, or releases it. Inputs are pulled up, so an open line reads as idle.
void connect_pin(const VeskHalSerial& serial, VeskHalSerialPin pin, bool connected) {
    const GpioPin* gpio = serial.resources.gpio[pin];
    if (!connected) return vesk_hal_gpio_init_simple(gpio, GpioModeAnalog);

    const bool input = pin == VeskHalSerialPinRx || pin == VeskHalSerialPinCts;
    const bool data = pin == VeskHalSerialPinTx || pin == VeskHalSerialPinRx;
    vesk_hal_gpio_init_ex(gpio, GpioModeAltFunctionPushPull, input ? GpioPullUp : GpioPullNo,
                          data ? GpioSpeedHigh : GpioSpeedLow, serial.resources.alt_fn);
}

// The enum values are bits, Tx 1 and Rx 2, so None is 0 and TxRx is 3, and one comparison covers
// the whole range.
void set_transfer_direction(const VeskHalSerial& serial, VeskHalSerialDirection direction) {
    if (direction > VeskHalSerialDirectionTxRx) vesk_crash("Serial: Invalid transfer direction");
    const bool tx = (direction & VeskHalSerialDirectionTx) != 0;
    const bool rx = (direction & VeskHalSerialDirectionRx) != 0;
    connect_pin(serial, VeskHalSerialPinTx, tx);
    connect_pin(serial, VeskHalSerialPinRx, rx);
    serial.set(usart::kTransmitter, tx);
    serial.set(usart::kReceiver, rx);
}

/// Runs `change`, which the hardware accepts only while the port is disabled.
template <typename Change>
void while_suspended(VeskHalSerialHandle* handle, Change change) {
    const bool was_enabled = vesk_hal_serial_is_enabled(handle);
    if (was_enabled) vesk_hal_serial_suspend(handle);
    change();
    if (was_enabled) vesk_hal_serial_resume(handle);
}

// Works out prescaler, sampling mode and divider. At 160 MHz and 300 baud the plain quotient is
// 533333, so `excess` is 8. A prescaler of 8 would still leave 66667, too much for 16 bits; the
// first entry above 8 is 10, which gives 53333.
usart::BaudDivider divider_for(uint32_t clock_hz, uint32_t baud_rate) {
    const bool by_8 = baud_rate > kMaxBaudRateOversampling16;
    // The smallest prescaler that brings the divider down to 16 bits.
    const uint32_t excess = (clock_hz / baud_rate) >> (by_8 ? 15 : 16);
    // The search leaves out the last entry, so a larger `excess` ends at 256 and not past the
    // table.
    const auto prescaler = std::upper_bound(kPrescalers.begin(), kPrescalers.end() - 1, excess);

    const uint32_t sample_hz = clock_hz / *prescaler * (by_8 ? 2 : 1);
    // Adding half the rate rounds to the nearest divider instead of down.
    uint32_t divider = (sample_hz + baud_rate / 2) / baud_rate;
    // With 8 samples the register wants the low four bits shifted right by one. For 11,250,000
    // baud at 160 MHz the divider is 28, or 0x1C; its low digit 0xC becomes 6, which makes 0x16.
    if (by_8) divider = (divider & ~0xFU) | ((divider & 0xFU) >> 1);
    return {static_cast<uint8_t>(prescaler - kPrescalers.begin()), by_8,
            static_cast<uint16_t>(divider)};
}

} // namespace

// The reference holds until `vesk_hal_serial_deinit` empties the slot.
VeskHalSerial& vesk_hal_serial_get(VeskHalSerialHandle* handle) {
    std::optional<VeskHalSerial>& slot = slot_of(handle);
    if (!slot) vesk_crash("Serial: handle is not initialized");
    return *slot;
}

void vesk_hal_serial_init(VeskHalSerialHandle* handle, uint32_t baud_rate) {
    std::optional<VeskHalSerial>& slot = slot_of(handle);
    // Opening an open port is fatal; it has to be closed first.
    vesk_check(!slot);
    // The slot is filled first, because the setters below find the port through
    // `vesk_hal_serial_get`.
    const VeskHalSerial& serial = slot.emplace(VeskHalSerial{handle, kResources[handle->id]});

    // The baud rate is worked out from the system clock frequency, so the port has to run from
    // that clock.
    platform::rcc::select_kernel_clock(serial.resources.kernel_clock,
                                       platform::rcc::KernelSource::SystemClock);
    // Has to come before the first access to the port's registers.
    vesk_hal_bus_enable(serial.resources.bus);

    set_transfer_direction(serial, VeskHalSerialDirectionTxRx);
    vesk_hal_serial_set_config(handle, VeskHalSerialConfigDataBits8, VeskHalSerialConfigParityNone,
                               VeskHalSerialConfigStopBits_1);
    vesk_hal_serial_set_baud_rate(handle, baud_rate);
    vesk_hal_serial_set_hw_flow_control(handle, VeskHalSerialHwFlowControlNone);
    serial.set(usart::kFifo, true);

    // Waits for both transmitter and receiver, so both must have been switched on above.
    vesk_hal_serial_resume(handle);
    vesk_hal_serial_clear(handle, VeskHalSerialDirectionTxRx);
}

void vesk_hal_serial_deinit(VeskHalSerialHandle* handle) {
    std::optional<VeskHalSerial>& slot = slot_of(handle);
    if (!slot) return;

    // The routine must not outlive the port, nor block the slot for the next owner.
    vesk_hal_serial_async_rx_stop(handle);
    slot->set(usart::kEnable, false);
    set_transfer_direction(*slot, VeskHalSerialDirectionNone);
    // Follows the last register access. The slot is emptied after it, since the steps up to here
    // read the resources through it.
    vesk_hal_bus_disable(slot->resources.bus);
    slot.reset();
}

void vesk_hal_serial_suspend(VeskHalSerialHandle* handle) {
    const VeskHalSerial& serial = vesk_hal_serial_get(handle);
    serial.set(usart::kEnable, false);
    // `has` is true while either flag is set, so this waits until transmitter and receiver are
    // both off.
    while (serial.has(kBothOn)) {
    }
}

void vesk_hal_serial_resume(VeskHalSerialHandle* handle) {
    const VeskHalSerial& serial = vesk_hal_serial_get(handle);
    serial.set(usart::kEnable, true);
    // Compares with the full mask, as `has` would be content with one of the two.
    while (usart::flags(serial.periph(), kBothOn) != kBothOn) {
    }
}

bool vesk_hal_serial_is_enabled(VeskHalSerialHandle* handle) {
    return (usart::control(vesk_hal_serial_get(handle).periph()) & usart::kEnable) != 0;
}

void vesk_hal_serial_set_config(VeskHalSerialHandle* handle, VeskHalSerialConfigDataBits data_bits,
                                VeskHalSerialConfigParity parity,
                                VeskHalSerialConfigStopBits stop_bits) {
    const VeskHalSerial& serial = vesk_hal_serial_get(handle);
    if (data_bits > VeskHalSerialConfigDataBits9) vesk_crash("Serial: Invalid data bits");
    if (parity > VeskHalSerialConfigParityOdd) vesk_crash("Serial: Invalid parity");
    if (stop_bits > VeskHalSerialConfigStopBits_2) vesk_crash("Serial: Invalid stop bits");

    while_suspended(handle, [&] {
        // The enum starts at 7 bits, so the value is an offset: `VeskHalSerialConfigDataBits9` is
        // 2 and gives 9. Parity and stop bits are cast by value, so their enums must keep matching
        // those of the platform.
        usart::set_format(serial.periph(), {.data_bits = static_cast<uint8_t>(7 + data_bits),
                                            .parity = static_cast<usart::Parity>(parity),
                                            .stop_bits = static_cast<usart::StopBits>(stop_bits)});
        serial.set(usart::kParityInterrupt, parity != VeskHalSerialConfigParityNone);
    });
}

void vesk_hal_serial_set_hw_flow_control(VeskHalSerialHandle* handle,
                                         VeskHalSerialHwFlowControl flow_control) {
    const VeskHalSerial& serial = vesk_hal_serial_get(handle);
    const auto& pins = serial.resources.gpio;
    // Needs both pins even when only one direction is asked for. It comes before the range check,
    // so such a port ignores any value.
    if (!pins[VeskHalSerialPinRts] || !pins[VeskHalSerialPinCts]) return;
    vesk_check(flow_control <= VeskHalSerialHwFlowControlRtsCts);

    const bool rts = (flow_control & VeskHalSerialHwFlowControlRts) != 0;
    const bool cts = (flow_control & VeskHalSerialHwFlowControlCts) != 0;
    while_suspended(handle, [&] {
        connect_pin(serial, VeskHalSerialPinRts, rts);
        connect_pin(serial, VeskHalSerialPinCts, cts);
        serial.set(usart::kRtsFlowControl, rts);
        serial.set(usart::kCtsFlowControl, cts);
    });
}

bool vesk_hal_serial_get_pin_state(VeskHalSerialHandle* handle, VeskHalSerialPin pin) {
    const auto& pins = vesk_hal_serial_get(handle).resources.gpio;
    vesk_check(pin < pins.size() && pins[pin]);
    return vesk_hal_gpio_read(pins[pin]);
}

// The limits are the same for all ports, so the port need not be open.
bool vesk_hal_serial_is_baud_rate_supported(VeskHalSerialHandle* handle, uint32_t baud_rate) {
    vesk_check(handle);
    return baud_rate >= kMinBaudRate && baud_rate <= kMaxBaudRate;
}

void vesk_hal_serial_set_baud_rate(VeskHalSerialHandle* handle, uint32_t baud_rate) {
    vesk_check(vesk_hal_serial_is_baud_rate_supported(handle, baud_rate));
    usart::set_baud_divider(vesk_hal_serial_get(handle).periph(),
                            divider_for(vesk_hal_clock_get_system_freq(), baud_rate));
}

// Undoes `divider_for` from the registers, so it shows rounding and a rate found by auto-baud.
uint32_t vesk_hal_serial_get_baud_rate(VeskHalSerialHandle* handle) {
    const usart::BaudDivider setting = usart::baud_divider(vesk_hal_serial_get(handle).periph());
    const uint32_t clock_hz =
        vesk_hal_clock_get_system_freq() / kPrescalers[setting.prescaler_index];
    if (!setting.oversample_by_8) return clock_hz / setting.divider;
    // Moves the low bits back before dividing: 0x16 becomes 0x1C, or 28, and 320 MHz / 28 gives
    // 11,428,571 baud.
    return clock_hz * 2 / ((setting.divider & ~0xFU) | ((setting.divider & 0x7U) << 1));
}

bool vesk_hal_serial_set_auto_baud_rate(VeskHalSerialHandle* handle,
                                        VeskHalSerialAutoBaudRateMode mode, uint32_t timeout) {
    const VeskHalSerial& serial = vesk_hal_serial_get(handle);
    vesk_check(mode <= VeskHalSerialAutoBaudRateMode0x55Frame);
    usart::start_auto_baud(serial.periph(), static_cast<usart::AutoBaudMode>(mode));

    const PreciseTimer timer = precise_timer_create(timeout * 1000);
    // Yields between looks, so other threads of the same priority can run during the wait.
    while (!serial.has(usart::kAutoBaudDone)) {
        if (precise_timer_is_expired(timer)) return false;
        vesk_thread_yield();
    }
    // Detection can also end with an error, when the character does not suit `mode`.
    return !serial.has(usart::kAutoBaudError);
}
