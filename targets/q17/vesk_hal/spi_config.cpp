/// SPI1, which has the back display's controller to itself.
#include "lib/vesk/vesk.h"
#include "vesk_hal/bus.h"
#include "vesk_hal/resources.h"
#include "vesk_hal/spi.h"

namespace {

namespace port = platform::spi;

constexpr char TAG[] = "VeskHalSpiConfig";

constexpr VeskHalSpiBusCfg vesk_hal_spi_preset_back_display{
    .mode = port::Role::Master,
    .transfer_dir = port::Direction::SimplexTx,
    .data_width = 8,
    .clk_polarity = port::Polarity::IdleHigh,
    .clk_phase = port::Phase::SecondEdge,
    .nss_mode = port::SlaveSelect::Software,
    .baud_prescaller = 2,
    .bit_order = port::BitOrder::MsbFirst,
    .crc_mode = false,
    .crc_poly = 7,
};

VeskMutex* vesk_hal_spi_bus_1_mutex = nullptr;

void vesk_hal_spi_bus_1_event_callback(VeskHalSpiBus* bus, VeskHalSpiBusEvent event) {
    switch (event) {
    case VeskHalSpiBusEventInit:
        vesk_hal_spi_bus_1_mutex = vesk_mutex_alloc(VeskMutexTypeNormal);
        bus->current_handle = nullptr;
        break;
    case VeskHalSpiBusEventDeinit: vesk_mutex_free(vesk_hal_spi_bus_1_mutex); break;
    case VeskHalSpiBusEventLock:
        vesk_check(vesk_mutex_acquire(vesk_hal_spi_bus_1_mutex, VeskWaitForever) == VeskStatusOk);
        break;
    case VeskHalSpiBusEventUnlock:
        vesk_check(vesk_mutex_release(vesk_hal_spi_bus_1_mutex) == VeskStatusOk);
        break;
    case VeskHalSpiBusEventActivate: vesk_hal_bus_enable(VeskHalBusSPI1); break;
    case VeskHalSpiBusEventDeactivate: vesk_hal_bus_disable(VeskHalBusSPI1); break;
    }
}

void vesk_hal_spi_bus_1_handle_event_callback(const VeskHalSpiBusHandle* handle,
                                              VeskHalSpiBusHandleEvent event,
                                              const VeskHalSpiBusCfg* preset) {
    const port::Instance spi = handle->bus->spi;
    switch (event) {
    case VeskHalSpiBusHandleEventInit:
        vesk_hal_gpio_write(handle->cs, true);
        vesk_hal_gpio_init(handle->cs, GpioModeOutputPushPull, GpioPullUp, GpioSpeedMedium);
        for (const GpioPin* pin : {handle->mosi, handle->sck}) {
            vesk_hal_gpio_init_ex(pin, GpioModeAltFunctionPushPull, GpioPullNo, GpioSpeedMedium,
                                  GpioAltFn5SPI1);
        }
        break;
    case VeskHalSpiBusHandleEventDeinit:
        vesk_hal_gpio_write(handle->cs, true);
        vesk_hal_gpio_init(handle->cs, GpioModeAnalog, GpioPullUp, GpioSpeedLow);
        break;
    case VeskHalSpiBusHandleEventActivate:
        vesk_hal_spi_bus_set_config(spi, preset);
        port::set_enabled(spi, true);
        if (preset->mode == port::Role::Master) port::start(spi);
        vesk_hal_gpio_write(handle->cs, false);
        break;
    case VeskHalSpiBusHandleEventDeactivate:
        vesk_hal_gpio_write(handle->cs, true);
        port::set_enabled(spi, false);
        break;
    }
}

void vesk_hal_spi_bus_handle_back_display_event_callback(const VeskHalSpiBusHandle* handle,
                                                         VeskHalSpiBusHandleEvent event) {
    vesk_hal_spi_bus_1_handle_event_callback(handle, event, &vesk_hal_spi_preset_back_display);
}

} // namespace

VeskHalSpiBus vesk_hal_spi_bus_1{port::Instance::Spi1, vesk_hal_spi_bus_1_event_callback, nullptr};

VeskHalSpiBusHandle vesk_hal_spi_bus_handle_back_display{
    .bus = &vesk_hal_spi_bus_1,
    .callback = vesk_hal_spi_bus_handle_back_display_event_callback,
    .miso = nullptr,
    .mosi = &gpio_back_display_spi_sdin,
    .sck = &gpio_back_display_spi_sclk,
    .cs = &gpio_back_display_cs,
};

void vesk_hal_spi_config_init_early() {
    vesk_hal_spi_bus_init(&vesk_hal_spi_bus_1);
    vesk_hal_spi_bus_handle_init(&vesk_hal_spi_bus_handle_back_display);
}

void vesk_hal_spi_config_init() {
    VESK_LOG_I(TAG, "Init OK");
}
