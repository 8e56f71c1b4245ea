/// The interrupt table, the fault handlers and the names of the exceptions.
#pragma once

#include <cstdint>

enum VeskHalInterruptId : uint8_t {
    VeskHalInterruptIdSdMmc1,
    VeskHalInterruptIdGPDMA1Channel0,
    VeskHalInterruptIdGPDMA1Channel1,
    VeskHalInterruptIdGPDMA1Channel2,
    VeskHalInterruptIdGPDMA1Channel3,
    VeskHalInterruptIdGPDMA1Channel4,
    VeskHalInterruptIdGPDMA1Channel5,
    VeskHalInterruptIdGPDMA1Channel6,
    VeskHalInterruptIdGPDMA1Channel7,
    VeskHalInterruptIdGPDMA1Channel8,
    VeskHalInterruptIdGPDMA1Channel9,
    VeskHalInterruptIdGPDMA1Channel10,
    VeskHalInterruptIdGPDMA1Channel11,
    VeskHalInterruptIdGPDMA1Channel12,
    VeskHalInterruptIdGPDMA1Channel13,
    VeskHalInterruptIdGPDMA1Channel14,
    VeskHalInterruptIdGPDMA1Channel15,
    VeskHalInterruptIdLPDMA1Channel0,
    VeskHalInterruptIdLPDMA1Channel1,
    VeskHalInterruptIdLPDMA1Channel2,
    VeskHalInterruptIdLPDMA1Channel3,
    VeskHalInterruptIdDMA2D,
    VeskHalInterruptIdGPU2D,
    VeskHalInterruptIdGPU2DError,
    VeskHalInterruptIdUsart1,
    VeskHalInterruptIdUsart2,
    VeskHalInterruptIdUsart3,
    VeskHalInterruptIdUsart6,
    VeskHalInterruptIdUart4,
    VeskHalInterruptIdUart5,
    VeskHalInterruptIdRcc,
    VeskHalInterruptIdLPUART1,
    VeskHalInterruptIdLPTIM1,
    VeskHalInterruptIdLPTIM2,
    VeskHalInterruptIdLPTIM3,
    VeskHalInterruptIdLPTIM4,
    VeskHalInterruptIdUCPD1,
    VeskHalInterruptIdUSBHS,
    VeskHalInterruptIdMax,
};

enum VeskHalInterruptPriority : int8_t {
    VeskHalInterruptPriorityLowest = -3,
    VeskHalInterruptPriorityLower = -2,
    VeskHalInterruptPriorityLow = -1,
    VeskHalInterruptPriorityNormal = 0,
    VeskHalInterruptPriorityHigh = 1,
    VeskHalInterruptPriorityHigher = 2,
    VeskHalInterruptPriorityHighest = 3,
    /// Never masked by the kernel; such a routine must not call the runtime.
    VeskHalInterruptPriorityZoreZada = 6,
};

using VeskHalInterruptISR = void (*)(void* context);

void vesk_hal_interrupt_init();

/// Fills a slot and enables its line; a null `isr` disables the line and clears the slot. A slot
/// must be cleared before it is filled again. No lock: each slot has one owning driver.
void vesk_hal_interrupt_set_isr_ex(VeskHalInterruptId index, VeskHalInterruptPriority priority,
                                   VeskHalInterruptISR isr, void* context);

/// The same at priority Normal, or at ZoreZada before the kernel runs.
void vesk_hal_interrupt_set_isr(VeskHalInterruptId index, VeskHalInterruptISR isr, void* context);

/// Gives a line that has no slot in the table (EXTI, TIM5) its vector. The caller sets the line's
/// level and enables it.
void vesk_hal_interrupt_set_vector(int16_t line, void (*handler)());

/// Null for a number that has no name.
const char* vesk_hal_interrupt_get_name(uint32_t exception_number);

/// Cycles spent in registered routines; wraps.
uint32_t vesk_hal_interrupt_get_time_in_isr_total();

/// The common entry of all exceptions, for the vector table.
void vesk_hal_interrupt_dispatch(uint32_t exception_number);
