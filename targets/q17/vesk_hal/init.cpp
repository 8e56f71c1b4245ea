#include "vesk_hal/init.h"

#include "vesk_hal/bus.h"
#include "vesk_hal/clock.h"
#include "vesk_hal/cortex.h"
#include "vesk_hal/dma.h"
#include "vesk_hal/flash.h"
#include "vesk_hal/i2c.h"
#include "vesk_hal/interrupt.h"
#include "vesk_hal/mpu.h"
#include "vesk_hal/nvm.h"
#include "vesk_hal/os.h"
#include "vesk_hal/random.h"
#include "vesk_hal/resources.h"
#include "vesk_hal/rtc.h"
#include "vesk_hal/sai.h"
#include "vesk_hal/sdmmc.h"
#include "vesk_hal/serial_control.h"
#include "vesk_hal/spi.h"
#include "vesk_hal/usb.h"
#include "vesk_hal/version.h"

void vesk_hal_init_early() {
    vesk_hal_cortex_init_early();
    vesk_hal_mpu_init_early();
    vesk_hal_clock_init_early();
    vesk_hal_bus_init_early();
    vesk_hal_dma_init_early();
    vesk_hal_resources_init_early();
    vesk_hal_os_init();
    vesk_hal_spi_config_init_early();
    vesk_hal_i2c_init_early();
    vesk_hal_rtc_init_early();
    vesk_hal_nvm_init_early();
    vesk_hal_version_init();
}

void vesk_hal_deinit_early() {
    vesk_hal_rtc_deinit_early();
    vesk_hal_i2c_deinit_early();
    vesk_hal_resources_deinit_early();
    vesk_hal_dma_deinit_early();
    vesk_hal_bus_deinit_early();
    vesk_hal_clock_deinit_early();
}

void vesk_hal_init() {
    vesk_hal_clock_init();
    vesk_hal_serial_control_init();
    vesk_hal_nvm_init();
    vesk_hal_sdmmc_init(false);
    vesk_hal_random_init();
    vesk_hal_rtc_init();
    vesk_hal_interrupt_init();
    vesk_hal_flash_init();
    vesk_hal_spi_config_init();
    vesk_hal_i2c_init();
    vesk_hal_usb_init();
    vesk_hal_sai_init();
}
