/// Transfers on any SPI bus; "spi_config.cpp" describes this board's.
#include "vesk_hal/spi.h"

#include <span>

#include "lib/vesk/vesk.h"

namespace port = platform::spi;

void vesk_hal_spi_bus_init(VeskHalSpiBus* bus) {
    vesk_check(bus);
    bus->callback(bus, VeskHalSpiBusEventInit);
}

void vesk_hal_spi_bus_handle_init(const VeskHalSpiBusHandle* handle) {
    vesk_check(handle);
    handle->callback(handle, VeskHalSpiBusHandleEventInit);
}

void vesk_hal_spi_bus_set_config(port::Instance spi, const VeskHalSpiBusCfg* cfg) {
    if (port::is_enabled(spi)) return;
    // A master that sees its own select line low takes that for a second master, and gives up.
    if (cfg->mode == port::Role::Master && cfg->nss_mode == port::SlaveSelect::Software) {
        port::set_internal_select(spi, true);
    }
    port::configure(spi, *cfg);
}

void vesk_hal_spi_acquire(const VeskHalSpiBusHandle* handle) {
    vesk_check(handle);
    VeskHalSpiBus* bus = handle->bus;
    bus->callback(bus, VeskHalSpiBusEventLock);
    bus->callback(bus, VeskHalSpiBusEventActivate);
    vesk_check(bus->current_handle == nullptr);
    bus->current_handle = handle;
    handle->callback(handle, VeskHalSpiBusHandleEventActivate);
}

void vesk_hal_spi_release(const VeskHalSpiBusHandle* handle) {
    vesk_check(handle && handle->bus->current_handle == handle);
    VeskHalSpiBus* bus = handle->bus;
    handle->callback(handle, VeskHalSpiBusHandleEventDeactivate);
    bus->current_handle = nullptr;
    bus->callback(bus, VeskHalSpiBusEventDeactivate);
    bus->callback(bus, VeskHalSpiBusEventUnlock);
}

bool vesk_hal_spi_bus_tx(const VeskHalSpiBusHandle* handle, const uint8_t* buffer, size_t size,
                         uint32_t /*timeout*/) {
    vesk_check(handle && handle->bus->current_handle == handle);
    vesk_check(buffer && size > 0);

    const port::Instance spi = handle->bus->spi;
    for (const uint8_t byte : std::span{buffer, size}) {
        while (!port::has_tx_room(spi)) {
        }
        port::write(spi, byte);
    }
    while (!port::is_tx_complete(spi)) {
    }
    port::clear_overrun(spi);
    return true;
}
