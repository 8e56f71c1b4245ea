/// The shared resources: bus clocks, DMA channels, pins and their interrupt lines.
#include "vesk_hal/resources.h"

#include "platform/rcc.h"
#include "tests/support/firmware_test.h"
#include "tests/support/wires.h"
#include "vesk_hal/bus.h"
#include "vesk_hal/clock.h"
#include "vesk_hal/cortex.h"
#include "vesk_hal/display.h"
#include "vesk_hal/dma.h"
#include "vesk_hal/power.h"

namespace {

using namespace sim::literals;

// The context handed to the callback is the address of the test's own `int`, so a test sees how
// often an interrupt called back.
void count(void* counter) {
    ++*static_cast<int*>(counter);
}

// Gives one rising and one falling edge, 10 us apart, and leaves the pin low, so the next pulse
// rises again.
void pulse(std::string_view name) {
    for (const bool level : {true, false}) {
        sim::pin(name).drive(level);
        vesk_delay_us(10);
    }
}

FIRMWARE_TEST(Clock, RunsAtFullSpeedAndVouchesOnlyForThePll) {
    EXPECT_EQ(vesk_hal_cpu_get_cycles_per_us(), 160U);
    EXPECT_EQ(vesk_hal_clock_get_freq(VeskHalClockHwSAI1), 160'000'000U);
    // Nothing but the clock source changes here, so the crash below comes from the source check: a
    // frequency is given only while the PLL feeds the SAI.
    platform::rcc::select_kernel_clock(platform::rcc::Kernel::Sai1,
                                       platform::rcc::KernelSource::Hse);
    EXPECT_CRASH(vesk_hal_clock_get_freq(VeskHalClockHwSAI1), "vesk_check failed");
}

FIRMWARE_TEST(Bus, OnlyApbPeripheralsHaveOneOwner) {
    // CRC is listed twice because a second enable of it must pass, while the second enable of TIM2
    // below is fatal. PKA goes through the same call and still reads as not enabled.
    for (const VeskHalBus bus : {VeskHalBusCRC, VeskHalBusCRC, VeskHalBusPKA, VeskHalBusTIM2}) {
        vesk_hal_bus_enable(bus);
    }
    EXPECT_FALSE(vesk_hal_bus_is_enabled(VeskHalBusPKA));
    EXPECT_CRASH(vesk_hal_bus_enable(VeskHalBusTIM2), "vesk_check failed");
    // The reset leaves TIM2 enabled, so the first disable is legal and only the second one
    // crashes.
    vesk_hal_bus_reset(VeskHalBusTIM2);
    vesk_hal_bus_disable(VeskHalBusTIM2);
    EXPECT_CRASH(vesk_hal_bus_disable(VeskHalBusTIM2), "vesk_check failed");
}

FIRMWARE_TEST(Dma, HandsOutChannelsDownwardsUntilNoneIsLeft) {
    std::vector<uint32_t> channels;
    // The loop ends when the allocator returns false, which proves both the order and the total:
    // eleven channels, from 10 down to 0.
    for (uint32_t channel = 0; vesk_hal_dma_allocate_gpdma_channel(&channel);) {
        channels.push_back(channel);
    }
    // Audio took channel 11 at start.
    EXPECT_EQ(channels, (std::vector<uint32_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(vesk_hal_dma_get_gpdma_interrupt_id(3), VeskHalInterruptIdGPDMA1Channel3);

    // All channels are taken at this point. Freeing 3 makes it the only one left, so the
    // allocation at the end has to return 3. Until then an owned, a free and an out-of-range
    // number each get a different answer.
    vesk_hal_dma_free_gpdma_channel(3);
    EXPECT_CRASH(vesk_hal_dma_get_gpdma_interrupt_id(3), "GPDMA channel is not allocated");
    EXPECT_CRASH(vesk_hal_dma_get_gpdma_interrupt_id(16), "Invalid GPDMA channel");
    uint32_t channel = 0;
    EXPECT_TRUE(vesk_hal_dma_allocate_gpdma_channel(&channel));
    EXPECT_EQ(channel, 3U);
}

FIRMWARE_TEST(Gpio, ALineFollowsOnePinUntilThatPinIsReconfigured) {
    // Both pins have number 6 and therefore share one interrupt line, although they belong to
    // different ports. While port E holds the line, a callback for port F is refused.
    constexpr GpioPin kWatched{GpioPort::E, 1U << 6};
    constexpr GpioPin kOtherPort{GpioPort::F, 1U << 6};
    int calls = 0;
    vesk_hal_gpio_init_simple(&kWatched, GpioModeInterruptRise);
    vesk_hal_gpio_add_int_callback(&kWatched, count, &calls);
    EXPECT_CRASH(vesk_hal_gpio_add_int_callback(&kOtherPort, count, &calls), "vesk_check failed");

    // Making PF6 a plain input must not take the line from PE6. Its pulse is not counted, and the
    // one call comes from the rising edge on PE6. The exchange also zeroes the counter for the
    // next step.
    vesk_hal_gpio_init_simple(&kOtherPort, GpioModeInput);
    pulse("PF6");
    pulse("PE6");
    EXPECT_EQ(std::exchange(calls, 0), 1);

    // The second trigger joins the first, and each pending edge gets its own call.
    vesk_hal_gpio_init_simple(&kWatched, GpioModeInterruptFall);
    {
        // Two pulses make four edges while interrupts are masked, but a pending edge is remembered
        // once for each direction. When the scope ends, one rise and one fall are delivered, hence
        // two calls and not four.
        const vesk::CriticalSection critical;
        pulse("PE6");
        pulse("PE6");
    }
    EXPECT_EQ(std::exchange(calls, 0), 2);

    // The first pulse falls while the callback is disabled and must not be delivered late by the
    // enable that follows. The second comes after the pin was made a plain input, which drops its
    // triggers, so enabling the callback again brings nothing back.
    vesk_hal_gpio_disable_int_callback(&kWatched);
    pulse("PE6");
    vesk_hal_gpio_enable_int_callback(&kWatched);
    vesk_hal_gpio_init_simple(&kWatched, GpioModeInput);
    vesk_hal_gpio_enable_int_callback(&kWatched);
    pulse("PE6");
    EXPECT_EQ(calls, 0);
}

FIRMWARE_TEST(Gpio, BadArgumentsAreFatal) {
    // The mask 3 has bits 0 and 1 set, which names two pins where exactly one is required.
    constexpr GpioPin kTwoPins{GpioPort::A, 3};
    EXPECT_CRASH(vesk_hal_gpio_init_simple(&kTwoPins, GpioModeInput), "Invalid argument");
    // An alternate function also needs its function number, and this short form has no parameter
    // for it.
    EXPECT_CRASH(vesk_hal_gpio_init_simple(&gpio_i2c_scl, GpioModeAltFunctionOpenDrain),
                 "vesk_check failed");
    EXPECT_CRASH(vesk_hal_gpio_init(&gpio_i2c_scl, GpioModeInput, GpioPull{3}, GpioSpeedLow),
                 "Incorrect GpioPull");
}

FIRMWARE_TEST(DisplayPower, ReportsOurOwnSwitchingAndThatOfOthers) {
    int calls = 0;
    vesk_hal_display_power_pin_init();
    vesk_hal_display_power_pin_attach_callback(count, &calls);
    EXPECT_FALSE(vesk_hal_display_power_pin_read());

    vesk_hal_display_power_enable();
    EXPECT_TRUE(vesk_hal_display_power_pin_read());
    // The level is forced from outside after our own enable. The read must follow the pin and not
    // the last request, and both changes must reach the callback, which makes two calls.
    sim::pin("PB12").drive(false);
    EXPECT_FALSE(vesk_hal_display_power_pin_read());
    EXPECT_EQ(calls, 2);
}

FIRMWARE_TEST(Power, TheCoprocessorsBootLineIsHeldOnlyForItsBootLoader) {
    for (const char* name : {"PA4", "PC7"}) sim::pin(name).fit_resistor(true);
    const test::PinProbe reset{"PA4"};
    const test::PinProbe boot{"PC7"};

    for (const bool to_bootloader : {false, true}) {
        vesk_hal_power_reset_917(to_bootloader);
        // Each round needs the edges of its own reset only, so both probes are emptied every time,
        // even when the boot line should have stayed still.
        const auto pulse = reset.take();
        const auto hold = boot.take();
        ASSERT_EQ(pulse.size(), 2U);
        EXPECT_NEAR(pulse[1].at - pulse[0].at, 20500_us, 600_us);
        ASSERT_EQ(hold.size(), to_bootloader ? 2U : 0U);
        if (!to_bootloader) continue;
        // The boot line changes before the reset begins and goes back about 150 ms after it has
        // ended, so the coprocessor finds it held when it comes out of reset.
        EXPECT_LT(hold[0].at, pulse[0].at);
        EXPECT_NEAR(hold[1].at - pulse[1].at, 150500_us, 600_us);
    }
}

} // namespace
