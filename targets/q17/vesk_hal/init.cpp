#include "vesk_hal/init.h"

#include "vesk_hal/cortex.h"
#include "vesk_hal/interrupt.h"
#include "vesk_hal/mpu.h"
#include "vesk_hal/nvm.h"
#include "vesk_hal/os.h"

void vesk_hal_init_early() {
    vesk_hal_cortex_init_early();
    vesk_hal_mpu_init_early();
    vesk_hal_os_init();
    vesk_hal_nvm_init_early();
}

void vesk_hal_init() {
    vesk_hal_nvm_init();
    vesk_hal_interrupt_init();
}
