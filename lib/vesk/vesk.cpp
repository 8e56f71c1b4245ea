/*
 * Sets up the thread, log and record services before the scheduler starts, and supplies the
 * kernel's hooks for allocating memory and reporting failed assertions.
 */
#include "lib/vesk/internal.h"

void vesk_init() {
    vesk_check(!vesk_kernel_is_irq_or_masked() && !vesk_kernel_is_running());
    vesk_thread_init();
    vesk_log_init();
    vesk_record_init();
}

void vesk_run() {
    vesk_check(!vesk_kernel_is_irq_or_masked() && !vesk_kernel_is_running());
    kernel::start();
}

void vesk_background() {
    vesk_thread_scrub();
}

void* kernel::hook::allocate(size_t size) {
    return memmgr_alloc_from_pool(size);
}

void kernel::hook::assertion_failed() {
    vesk_crash("FreeRTOS Assert");
}
