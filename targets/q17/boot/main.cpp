/*
 * Provides the reset entry, which prepares the kernel and then takes one of two ways. In update
 * mode it tries to start the updater stage without ever running the scheduler. Otherwise it starts
 * the init thread and the scheduler, and that thread brings up the hardware and services before it
 * turns to background work.
 */
#include "lib/korvel/korvel.h"
#include "lib/vesk/vesk.h"
#include "platform/entry.h"
#include "targets/q17/boot/boot_update.h"
#include "vesk_hal/init.h"
#include "vesk_hal/interrupt.h"
#include "vesk_hal/nvm.h"
#include "vesk_hal/power.h"

namespace {

int32_t init_task(void*) {
    vesk_hal_init();
    korvel_init();
    vesk_thread_set_current_priority(VeskThreadPriorityHighest);
    vesk_background();
}

[[noreturn]] void boot_to_update() {
    vesk_delay_ms(200);
    // One attempt: whatever goes wrong from here on, the next start is a normal one.
    vesk_hal_nvm_set_boot_mode(VeskHalNvmBootModeNormal);
    platform_boot_to_update();
    // Reached only if no stage was started; the mode is already back to normal, so this cannot
    // loop.
    vesk_hal_power_reset();
}

[[noreturn]] void firmware_main() {
    vesk_init();
    vesk_hal_init_early();

    VeskThread* const init = vesk_thread_alloc_ex("Init", 4096, init_task, nullptr);
    vesk_thread_set_priority(init, VeskThreadPriorityInit);

    if (vesk_hal_nvm_get_boot_mode() == VeskHalNvmBootModeUpdate) boot_to_update();

    vesk_thread_start(init);
    vesk_run();
    vesk_crash("Kernel is Dead");
}

} // namespace

const platform::VectorTable kelmo_vector_table{
    .reset = firmware_main,
    .exception = vesk_hal_interrupt_dispatch,
};
