/*
 * Sets up the processor core, counts its cycles, and leaves the running image by a reset or a
 * jump. A jump first silences every interrupt source and undoes the core settings, then hands
 * control to the chosen image. The remaining functions are thin calls into the platform layer.
 */
#include "vesk_hal/cortex.h"

#include "lib/vesk/check.h"
#include "platform/cpu.h"
#include "platform/memory.h"
#include "platform/nvic.h"
#include "platform/systick.h"
#include "vesk_hal/nvm.h"

namespace cpu = platform::cpu;

namespace {

uint32_t image_address(VeskHalCortexJumpType target) {
    switch (target) {
    case VeskHalCortexJumpDFU: return platform::memory::kSystemBootLoaderBase;
    case VeskHalCortexJumpSRAM: return platform::memory::kSramBase;
    case VeskHalCortexJumpFlash: return platform::memory::kFlashBase;
    }
    vesk_crash("Invalid parameter");
}

} // namespace

void vesk_hal_cortex_init_early() {
    cpu::start_cycle_counter();
    cpu::enable_flash_prefetch();
    cpu::set_instruction_cache(true);
}

void vesk_hal_cortex_system_reset() {
    cpu::system_reset();
}

void vesk_hal_cortex_jump(VeskHalCortexJumpType target) {
    const uint32_t address = image_address(target);

    // The next image expects the core much as a reset leaves it.
    cpu::disable_interrupts();
    // SysTick is a core exception without an NVIC line, so the loop below would miss it.
    platform::systick::stop();
    for (platform::nvic::Line line = 0; line < platform::nvic::kLineCount; ++line) {
        platform::nvic::disable(line);
        // Cleared after the disable, so a request left over from this image cannot fire in the
        // next one.
        platform::nvic::clear_pending(line);
    }
    cpu::set_dead_battery_pull_downs(true);
    cpu::set_instruction_cache(false);
    cpu::set_base_priority(0);
    cpu::enter_image(address);
    vesk_crash("Jump failed");
}

uint32_t vesk_hal_cpu_get_cycle_count() {
    return cpu::cycle_count();
}

uint32_t vesk_hal_cpu_get_cycles_per_us() {
    // At 160 MHz this gives 160. The division drops any fraction of a MHz.
    return cpu::core_clock_hz() / 1'000'000;
}

void vesk_hal_debug_enable() {
    cpu::set_low_power_debug(true);
}

void vesk_hal_debug_disable() {
    cpu::set_low_power_debug(false);
}

bool vesk_crash_handler(bool dap_debug) {
    // The flag is read only when `dap_debug` is false; either of the two being set makes the
    // result false.
    return !dap_debug && !vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug);
}
