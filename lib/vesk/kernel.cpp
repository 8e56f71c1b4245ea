#include "lib/vesk/board.h"
#include "lib/vesk/internal.h"

namespace cpu = platform::cpu;

bool vesk_kernel_is_irq_or_masked() {
    return vesk::in_interrupt() || (kernel::running() && cpu::interrupts_disabled());
}

bool vesk_kernel_is_running() {
    return kernel::running();
}

uint32_t vesk_get_tick() {
    return kernel::tick_count();
}

void vesk_delay_tick(uint32_t ticks) {
    vesk_check(!vesk_kernel_is_irq_or_masked() && !kernel::is_idle_task(kernel::current()));
    if (ticks == 0) {
        kernel::yield();
    } else {
        kernel::delay(ticks);
    }
}

void vesk_delay_ms(uint32_t milliseconds) {
    if (!kernel::running() || vesk_kernel_is_irq_or_masked()) {
        if (milliseconds > 0) vesk_delay_us(milliseconds * 1000);
        return;
    }
    // The current tick is partly over, so one more makes up the full time.
    const bool pad = milliseconds > 0 && milliseconds < VeskWaitForever - 1;
    vesk_delay_tick(pad ? milliseconds + 1 : milliseconds);
}

void vesk_delay_us(uint32_t microseconds) {
    const uint32_t cycles_per_us = vesk::board::cycles_per_us();
    vesk_check(microseconds < UINT32_MAX / cycles_per_us);
    const uint32_t start = vesk::board::cycle_count();
    while (vesk::board::cycle_count() - start < microseconds * cycles_per_us) {
    }
}

__VeskCriticalInfo __vesk_critical_enter() {
    __VeskCriticalInfo info{
        .isrm = 0,
        .from_isr = vesk::in_interrupt() || cpu::interrupts_disabled(),
        .kernel_running = kernel::running(),
    };
    if (info.from_isr || info.kernel_running) {
        info.isrm = cpu::set_base_priority(kernel::kMaskLevel);
    } else {
        // Drivers run at a level that the kernel's mask would not hold back until it has started.
        cpu::disable_interrupts();
    }
    return info;
}

void __vesk_critical_exit(__VeskCriticalInfo info) {
    if (info.from_isr || info.kernel_running) {
        cpu::set_base_priority(static_cast<uint8_t>(info.isrm));
    } else {
        cpu::enable_interrupts();
    }
}
