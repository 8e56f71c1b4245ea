/*
 * Finds the printable name of an exception by walking a constant table. The table is keyed by
 * interrupt line, with the core's exceptions negative and the peripherals counted from 0, while
 * callers pass an exception number. The lookup therefore converts each key before it compares.
 * Nothing here is written at run time, so a lookup needs no lock and no earlier initialization.
 */
#include <initializer_list>

#include "platform/nvic.h"
#include "vesk_hal/interrupt.h"

namespace {

struct LineName {
    platform::nvic::Line line;
    // A string literal, so the pointer handed to callers stays valid for the whole run.
    const char* name;
};

/// The core's exceptions, and the lines of the peripherals that this firmware can reach.
constexpr std::initializer_list<LineName> kNames{
    {-14, "NMI"},
    {-13, "HardFault"},
    {-12, "MemMgmt"},
    {-11, "BusFault"},
    {-10, "UsageFault"},
    {-9, "SecureFault"},
    {-5, "SVC"},
    {-4, "DebugMon"},
    {-2, "PendSV"},
    {-1, "SysTick"},
    {0, "WWDG"},
    {2, "RTC"},
    {4, "TAMP"},
    {6, "FLASH"},
    {9, "RCC"},
    {11, "EXTI0"},
    {12, "EXTI1"},
    {13, "EXTI2"},
    {14, "EXTI3"},
    {15, "EXTI4"},
    {16, "EXTI5"},
    {17, "EXTI6"},
    {18, "EXTI7"},
    {19, "EXTI8"},
    {20, "EXTI9"},
    {21, "EXTI10"},
    {22, "EXTI11"},
    {23, "EXTI12"},
    {24, "EXTI13"},
    {25, "EXTI14"},
    {26, "EXTI15"},
    {29, "GPDMA1_Channel0"},
    {30, "GPDMA1_Channel1"},
    {31, "GPDMA1_Channel2"},
    {32, "GPDMA1_Channel3"},
    {33, "GPDMA1_Channel4"},
    {34, "GPDMA1_Channel5"},
    {35, "GPDMA1_Channel6"},
    {36, "GPDMA1_Channel7"},
    {48, "TIM5"},
    {51, "TIM8_BRK"},
    {52, "TIM8_UP"},
    {53, "TIM8_TRG_COM"},
    {54, "TIM8_CC"},
    {55, "I2C1_EV"},
    {56, "I2C1_ER"},
    {59, "SPI1"},
    {60, "SPI2"},
    {61, "USART1"},
    {62, "USART2"},
    {63, "USART3"},
    {64, "UART4"},
    {65, "UART5"},
    {66, "LPUART1"},
    {67, "LPTIM1"},
    {68, "LPTIM2"},
    {73, "OTG_HS"},
    {76, "OCTOSPI1"},
    {78, "SDMMC1"},
    {80, "GPDMA1_Channel8"},
    {81, "GPDMA1_Channel9"},
    {82, "GPDMA1_Channel10"},
    {83, "GPDMA1_Channel11"},
    {84, "GPDMA1_Channel12"},
    {85, "GPDMA1_Channel13"},
    {86, "GPDMA1_Channel14"},
    {87, "GPDMA1_Channel15"},
    {90, "SAI1"},
    {94, "RNG"},
    {95, "FPU"},
    {98, "LPTIM3"},
    {106, "UCPD1"},
    {110, "LPTIM4"},
    {114, "LPDMA1_Channel0"},
    {115, "LPDMA1_Channel1"},
    {116, "LPDMA1_Channel2"},
    {117, "LPDMA1_Channel3"},
    {118, "DMA2D"},
    {126, "USART6"},
    {131, "HSPI1"},
};

} // namespace

const char* vesk_hal_interrupt_get_name(uint32_t exception_number) {
    for (const auto& [line, name] : kNames)
        if (platform::nvic::exception_number(line) == exception_number) return name;
    return nullptr;
}
