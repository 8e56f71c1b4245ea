/// Moving bytes through an open serial port: by polling, by interrupt and by DMA.
#include <optional>
#include <utility>

#include "lib/toolbox/timers.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/dma.h"
#include "vesk_hal/serial_port.h"

namespace {

namespace dma = platform::dma;
namespace usart = platform::usart;

constexpr size_t kMaxDmaBlock = 0xFFFF;

constexpr uint32_t kErrorFlags =
    usart::kFrameError | usart::kNoiseError | usart::kParityError | usart::kOverrunError;

constexpr std::pair<uint32_t, VeskHalSerialRxEvent> kEventOfFlag[] = {
    {usart::kRxWaiting, VeskHalSerialRxEventData},
    {usart::kFrameError, VeskHalSerialRxEventFrameError},
    {usart::kNoiseError, VeskHalSerialRxEventNoiseError},
    {usart::kParityError, VeskHalSerialRxEventParityError},
    {usart::kOverrunError, VeskHalSerialRxEventOverrunError},
};

void report_rx(const VeskHalSerial& serial, unsigned events) {
    if (!serial.rx_callback) return;
    serial.rx_callback(serial.handle, static_cast<VeskHalSerialRxEvent>(events),
                       serial.rx_callback_context);
}

void port_isr(void* context) {
    const VeskHalSerial& serial = vesk_hal_serial_get(static_cast<VeskHalSerialHandle*>(context));
    const uint32_t flags = usart::flags(serial.periph(), usart::kRxWaiting | kErrorFlags);
    if (flags & kErrorFlags) usart::clear_flags(serial.periph(), flags & kErrorFlags);

    unsigned events = 0;
    for (const auto& [flag, event] : kEventOfFlag) {
        if (flags & flag) events |= event;
    }
    report_rx(serial, events);
}

void halt(dma::Channel channel) {
    dma::suspend(channel);
    dma::reset(channel);
}

/// True, with the channel made ready for the next transfer, if it has finished one.
bool take_completion(dma::Channel channel) {
    if (!(dma::flags(channel) & dma::kComplete)) return false;
    dma::clear_flags(channel, dma::kComplete);
    halt(channel);
    return true;
}

void dma_isr(void* context) {
    const VeskHalSerial& serial = vesk_hal_serial_get(static_cast<VeskHalSerialHandle*>(context));
    if (take_completion(serial.dma_rx_channel)) report_rx(serial, VeskHalSerialRxEventData);
    if (take_completion(serial.dma_tx_channel) && serial.tx_callback) {
        serial.tx_callback(serial.handle, VeskHalSerialTxEventComplete, serial.tx_callback_context);
    }
}

dma::Channel take_channel(VeskHalSerialHandle* handle, uint8_t request, dma::Direction direction) {
    dma::Channel channel = 0;
    vesk_check(vesk_hal_dma_allocate_gpdma_channel(&channel));
    dma::configure(channel,
                   {.request = request, .direction = direction, .priority = dma::Priority::High});
    dma::enable_interrupts(channel, dma::kComplete);
    vesk_hal_interrupt_set_isr(vesk_hal_dma_get_gpdma_interrupt_id(channel), dma_isr, handle);
    return channel;
}

/// The port's request stays off meanwhile, so that no byte moves under half-written settings.
template <typename SetBlock>
void restart_dma(const VeskHalSerial& serial, usart::Control request, dma::Channel channel,
                 SetBlock set_block) {
    const vesk::CriticalSection critical;
    serial.set(request, false);
    halt(channel);
    set_block();
    dma::enable(channel);
    serial.set(request, true);
}

} // namespace

size_t vesk_hal_serial_tx(VeskHalSerialHandle* handle, const uint8_t* buffer, size_t size,
                          uint32_t timeout) {
    const VeskHalSerial& serial = vesk_hal_serial_get(handle);
    vesk_check(buffer && size > 0);

    std::optional<PreciseTimer> timer;
    if (timeout != VeskWaitForever) timer = precise_timer_create(timeout * 1000);

    size_t sent = 0;
    while (sent < size) {
        const bool room = serial.has(usart::kTxRoom);
        if (timer && precise_timer_is_expired(*timer)) break;
        if (room) usart::write(serial.periph(), buffer[sent++]);
    }
    return sent;
}

bool vesk_hal_serial_tx_wait_complete(VeskHalSerialHandle* handle, uint32_t timeout) {
    const VeskHalSerial& serial = vesk_hal_serial_get(handle);
    return precise_timer_wait_for(precise_timer_create(timeout * 1000),
                                  [&] { return serial.has(usart::kTxEmpty); });
}

bool vesk_hal_serial_rx_available(VeskHalSerialHandle* handle) {
    return vesk_hal_serial_get(handle).has(usart::kRxWaiting);
}

uint8_t vesk_hal_serial_rx(VeskHalSerialHandle* handle) {
    return usart::read(vesk_hal_serial_get(handle).periph());
}

void vesk_hal_serial_clear(VeskHalSerialHandle* handle, VeskHalSerialDirection direction) {
    const VeskHalSerial& serial = vesk_hal_serial_get(handle);
    if (direction & VeskHalSerialDirectionTx) {
        usart::flush_tx(serial.periph());
        while (!serial.has(usart::kTxEmpty)) {
        }
    }
    if (direction & VeskHalSerialDirectionRx) {
        // A byte that lands right after the flush needs another, or the wait would never end.
        do {
            usart::flush_rx(serial.periph());
        } while (serial.has(usart::kRxWaiting));
    }
}

void vesk_hal_serial_set_tx_callback(VeskHalSerialHandle* handle, VeskHalSerialTxCallback callback,
                                     void* context) {
    VeskHalSerial& serial = vesk_hal_serial_get(handle);
    const vesk::CriticalSection critical;
    serial.tx_callback = callback;
    serial.tx_callback_context = context;
}

void vesk_hal_serial_set_rx_callback(VeskHalSerialHandle* handle, VeskHalSerialRxCallback callback,
                                     void* context) {
    VeskHalSerial& serial = vesk_hal_serial_get(handle);
    const vesk::CriticalSection critical;
    serial.rx_callback = callback;
    serial.rx_callback_context = context;
}

void vesk_hal_serial_async_rx_start(VeskHalSerialHandle* handle, bool report_errors) {
    const VeskHalSerial& serial = vesk_hal_serial_get(handle);
    const vesk::CriticalSection critical;
    vesk_hal_interrupt_set_isr(serial.resources.irq, port_isr, handle);
    serial.set(usart::kRxInterrupt, true);
    if (report_errors) serial.set(usart::kErrorInterrupt, true);
}

void vesk_hal_serial_async_rx_stop(VeskHalSerialHandle* handle) {
    const VeskHalSerial& serial = vesk_hal_serial_get(handle);
    const vesk::CriticalSection critical;
    serial.set(usart::kRxInterrupt | usart::kErrorInterrupt, false);
    vesk_hal_interrupt_set_isr(serial.resources.irq, nullptr, nullptr);
}

void vesk_hal_serial_dma_init(VeskHalSerialHandle* handle) {
    VeskHalSerial& serial = vesk_hal_serial_get(handle);
    serial.dma_tx_channel =
        take_channel(handle, serial.resources.tx_dma_request, dma::Direction::MemoryToPeripheral);
    serial.dma_rx_channel =
        take_channel(handle, serial.resources.rx_dma_request, dma::Direction::PeripheralToMemory);
}

void vesk_hal_serial_dma_tx(VeskHalSerialHandle* handle, const uint8_t* buffer, size_t size) {
    const VeskHalSerial& serial = vesk_hal_serial_get(handle);
    vesk_check(buffer && size > 0 && size <= kMaxDmaBlock);
    restart_dma(serial, usart::kTxDma, serial.dma_tx_channel,
                [&] { dma::set_source(serial.dma_tx_channel, buffer, size); });
}

void vesk_hal_serial_dma_rx_start(VeskHalSerialHandle* handle, uint8_t* buffer, size_t size) {
    const VeskHalSerial& serial = vesk_hal_serial_get(handle);
    vesk_check(buffer && size > 0 && size <= kMaxDmaBlock);
    restart_dma(serial, usart::kRxDma, serial.dma_rx_channel,
                [&] { dma::set_destination(serial.dma_rx_channel, buffer, size); });
}
