#include "lib/korvel/korvel.h"
#include "lib/vesk/vesk.h"
#include "platform/entry.h"
#include "vesk_hal/init.h"
#include "vesk_hal/interrupt.h"

namespace {

int32_t init_task(void*) {
    vesk_hal_init();
    korvel_init();
    vesk_thread_set_current_priority(VeskThreadPriorityHighest);
    vesk_background();
}

[[noreturn]] void firmware_main() {
    vesk_init();
    vesk_hal_init_early();

    VeskThread* const init = vesk_thread_alloc_ex("Init", 4096, init_task, nullptr);
    vesk_thread_set_priority(init, VeskThreadPriorityInit);

    vesk_thread_start(init);
    vesk_run();
    vesk_crash("Kernel is Dead");
}

} // namespace

const platform::VectorTable kelmo_vector_table{
    .reset = firmware_main,
    .exception = vesk_hal_interrupt_dispatch,
};
