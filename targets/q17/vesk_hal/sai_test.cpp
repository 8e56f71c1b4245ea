/*
 * Listens to the pins and to a simulated amplifier while the driver switches on, plays and stops.
 * Playback is checked with a rising count: each refill continues it, so a lost, repeated or late
 * half shows up as a break in what was heard. The last test provokes the driver's fatal checks.
 */
#include "vesk_hal/sai.h"

#include <numeric>

#include "sim/chips/ns4168.h"
#include "tests/support/firmware_test.h"
#include "tests/support/wires.h"

namespace {

using namespace sim::literals;

FIRMWARE_TEST(Sai, TheAmplifierGetsFourPulsesAndASilentStream) {
    const test::PinProbe control{"PH3"};
    const test::PinProbe bit_clock{"PA8"};
    const test::PinProbe frame_sync{"PA9"};
    EXPECT_NEAR(test::time_of(vesk_hal_sai_enable_amplifier), 16_ms, 500_us);

    const auto edges = control.take();
    // Four pulses show as seven edges, because the line stays high after the fourth rise.
    ASSERT_EQ(edges.size(), 7U);
    for (size_t i = 1; i < edges.size(); ++i) {
        EXPECT_NEAR(edges[i].at - edges[i - 1].at, 5500_ns, 500_ns);
    }
    // Eight frames of sixteen bits with two edges a bit; the frame sync changes once a frame.
    EXPECT_EQ(bit_clock.take().size(), 2U * 8 * 16);
    EXPECT_EQ(frame_sync.take().size(), 8U);

    // Switched on again while it is on, the chip must still start counting afresh.
    vesk_hal_sai_enable_amplifier();
    EXPECT_EQ(sim::amplifier::filter_pulses(), 4U);
    vesk_hal_sai_disable_amplifier();
    EXPECT_FALSE(sim::amplifier::enabled());
}

/// Keeps the buffer filled with a rising count.
struct Ramp {
    std::vector<int16_t> buffer = std::vector<int16_t>(4096);
    // Ten refills on top of the two first halves make 12 * 2048 = 24,576 samples, which still fits
    // in 16 bits.
    int16_t next = 0;
    int halves = 0;

    void fill(size_t half) {
        for (size_t i = 0; i < 2048; ++i) buffer[half * 2048 + i] = next++;
    }

    static void refill(VeskHalSaiEvent event, void* context) {
        Ramp& ramp = *static_cast<Ramp*>(context);
        // Refills the half that has just been played, while the DMA reads the other one.
        ramp.fill(event == VeskHalSaiEventHalfTransfer ? 0 : 1);
        ++ramp.halves;
    }
};

FIRMWARE_TEST(Sai, PlaysTheRefilledHalvesWithoutAGap) {
    const auto heard = std::make_shared<std::vector<int16_t>>();
    // The handler shares ownership of the vector, so it stays valid for as long as the handler is
    // kept.
    sim::amplifier::on_sound([heard](auto samples, uint32_t) {
        heard->insert(heard->end(), samples.begin(), samples.end());
    });
    vesk_hal_sai_enable_amplifier();

    // The second round starts where the first was stopped, in the middle of a half.
    for (int round = 0; round < 2; ++round) {
        Ramp ramp;
        ramp.fill(0);
        ramp.fill(1);
        vesk_hal_sai_set_buffer(ramp.buffer.data(), ramp.buffer.size());
        vesk_hal_sai_set_callback(Ramp::refill, &ramp);
        vesk_hal_sai_start();
        vesk_delay_ms(500);
        vesk_hal_sai_stop();
        // Time for stray samples to show up; after the stop none may follow.
        vesk_delay_ms(100);

        // Half a second at 44,643 Hz is about 22,321 samples, or 10.9 halves, so ten have been
        // completed.
        EXPECT_EQ(ramp.halves, 10);
        EXPECT_NEAR(heard->size(), 44643 / 2, 50);
        std::vector<int16_t> expected(heard->size());
        std::iota(expected.begin(), expected.end(), int16_t{0});
        // Emptying the record here makes the second round prove that playback starts at the first
        // sample again.
        EXPECT_EQ(std::exchange(*heard, {}), expected);
    }
}

FIRMWARE_TEST(Sai, MisuseAndHardwareFaultsAreFatal) {
    // Static, because playback is never stopped successfully here and the buffer has to outlive
    // it.
    static const int16_t silence[64] = {};
    vesk_hal_sai_set_buffer(silence, 64);
    vesk_hal_sai_start();
    EXPECT_CRASH(vesk_hal_sai_start(), "vesk_check failed");
    EXPECT_CRASH((test::set("sai=dma_error"), vesk_delay_ms(1)), "SAI DMA data transfer error");
    EXPECT_CRASH((test::set("sai=stuck"), vesk_hal_sai_stop()), "vesk_check failed");
}

} // namespace
