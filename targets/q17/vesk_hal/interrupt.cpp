#include "vesk_hal/interrupt.h"

#include <array>

#include "lib/kernel/kernel.h"
#include "lib/vesk/check.h"
#include "lib/vesk/log.h"
#include "platform/fault.h"
#include "platform/nvic.h"
#include "vesk_hal/fault.h"
#include "vesk_hal/os.h"

namespace nvic = platform::nvic;

namespace {

constexpr char TAG[] = "VeskHalInterrupt";

constexpr nvic::Line kNoLine = -1;
constexpr nvic::Line kTampLine = 4;
constexpr nvic::Line kFpuLine = 95;
constexpr uint8_t kNormalLevel = 10;
constexpr uint8_t kLeastUrgentLevel = 15;

// clang-format off
constexpr std::array<nvic::Line, VeskHalInterruptIdMax> vesk_hal_interrupt_irqn{
    78,                                                             // SDMMC1
    29, 30, 31, 32, 33, 34, 35, 36, 80, 81, 82, 83, 84, 85, 86, 87, // GPDMA1
    114, 115, 116, 117,                                             // LPDMA1
    118, kNoLine, kNoLine,                                          // DMA2D; this chip has no GPU2D
    61, 62, 63, 126, 64, 65,                                        // USART1, 2, 3, 6, UART4, 5
    9, 66,                                                          // RCC, LPUART1
    67, 68, 98, 110,                                                // LPTIM1 to 4
    106, 73,                                                        // UCPD1, OTG_HS
};
// clang-format on

constexpr auto kSlotOfLine = [] {
    std::array<uint8_t, nvic::kLineCount> slots{};
    slots.fill(VeskHalInterruptIdMax);
    for (uint8_t id = 0; id < VeskHalInterruptIdMax; ++id)
        if (vesk_hal_interrupt_irqn[id] != kNoLine) slots[vesk_hal_interrupt_irqn[id]] = id;
    return slots;
}();

struct VeskHalInterruptISRPair {
    VeskHalInterruptISR isr = nullptr;
    void* context = nullptr;
};

struct VeskHalInterrupt {
    std::array<VeskHalInterruptISRPair, VeskHalInterruptIdMax> isr{};
    uint32_t counter_time_in_isr_total = 0;
    /// For the lines that have no slot.
    std::array<void (*)(), nvic::kLineCount> vectors{};
};

constinit VeskHalInterrupt interrupts;

void serve_line(uint32_t line) {
    vesk_check(line < kSlotOfLine.size());
    if (interrupts.vectors[line]) return interrupts.vectors[line]();

    const uint32_t start = platform::cpu::cycle_count();
    const uint8_t id = kSlotOfLine[line];
    vesk_check(id < VeskHalInterruptIdMax && interrupts.isr[id].isr);
    interrupts.isr[id].isr(interrupts.isr[id].context);
    interrupts.counter_time_in_isr_total += platform::cpu::cycle_count() - start;
}

void enable_line(nvic::Line line, uint8_t level) {
    nvic::set_level(line, level);
    nvic::enable(line);
}

} // namespace

void vesk_hal_interrupt_init() {
    enable_line(kTampLine, 0);
    nvic::set_level(nvic::kPendSv, kLeastUrgentLevel);
    enable_line(kFpuLine, kLeastUrgentLevel);
    platform::fault::disable_fpu_interrupts();
    platform::fault::enable_handlers();
    VESK_LOG_I(TAG, "Init OK");
}

void vesk_hal_interrupt_set_isr_ex(VeskHalInterruptId index, VeskHalInterruptPriority priority,
                                   VeskHalInterruptISR isr, void* context) {
    vesk_check(index < VeskHalInterruptIdMax);
    vesk_check((priority >= VeskHalInterruptPriorityLowest &&
                priority <= VeskHalInterruptPriorityHighest) ||
               priority == VeskHalInterruptPriorityZoreZada);
    vesk_check(!isr || !interrupts.isr[index].isr);

    const nvic::Line line = vesk_hal_interrupt_irqn[index];
    if (!isr && line != kNoLine) nvic::disable(line);
    interrupts.isr[index] = {isr, context};
    platform::cpu::memory_barrier();
    if (line == kNoLine) return;

    nvic::clear_pending(line);
    if (isr) enable_line(line, static_cast<uint8_t>(kNormalLevel - priority));
}

void vesk_hal_interrupt_set_isr(VeskHalInterruptId index, VeskHalInterruptISR isr, void* context) {
    vesk_hal_interrupt_set_isr_ex(index,
                                  kernel::running() ? VeskHalInterruptPriorityNormal
                                                    : VeskHalInterruptPriorityZoreZada,
                                  isr, context);
}

void vesk_hal_interrupt_set_vector(int16_t line, void (*handler)()) {
    vesk_check(line >= 0 && line < nvic::kLineCount && kSlotOfLine[line] == VeskHalInterruptIdMax);
    interrupts.vectors[line] = handler;
}

uint32_t vesk_hal_interrupt_get_time_in_isr_total() {
    return interrupts.counter_time_in_isr_total;
}

void vesk_hal_interrupt_dispatch(uint32_t exception_number) {
    enum Exception : uint32_t {
        Nmi = 2,
        HardFault,
        MemManage,
        BusFault,
        UsageFault,
        DebugMon = 12
    };

    switch (exception_number) {
    case nvic::exception_number(nvic::kPendSv): return kernel::on_switch();
    case nvic::exception_number(nvic::kSysTick): return vesk_hal_os_tick();
    case nvic::exception_number(kTampLine): return vesk_hal_fault_lse_security();
    case nvic::exception_number(kFpuLine): vesk_crash("FpuFault");
    case Nmi: return vesk_hal_fault_hse_security();
    case HardFault: vesk_crash("HardFault");
    case MemManage: vesk_hal_fault_mem_manage();
    case BusFault: vesk_hal_fault_bus();
    case UsageFault: vesk_hal_fault_usage();
    case DebugMon: return;
    default: return serve_line(exception_number - nvic::exception_number(0));
    }
}
