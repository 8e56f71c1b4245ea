/*
 * Connects the kernel to the target's tick and sleep, and moves the stack guard at each switch.
 */
#include "vesk_hal/os.h"

#include "lib/kernel/kernel.h"
#include "lib/vesk/log.h"
#include "platform/systick.h"
#include "vesk_hal/mpu.h"

void vesk_hal_os_init() {
    VESK_LOG_I("VeskHalOs", "Init OK");
}

void vesk_hal_os_tick() {
    if (kernel::running()) kernel::on_tick();
}

void kernel::hook::sleep(Tick ticks) {
    platform::systick::sleep(ticks);
}

void kernel::hook::task_switched_in(const Task& task) {
    // One region serves all tasks, so this also lifts the guard from the previous stack.
    vesk_hal_mpu_set_stack_protection(task.stack.data());
}
