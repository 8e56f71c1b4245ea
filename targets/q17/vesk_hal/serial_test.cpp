/*
 * Runs the driver and the arbiter on a simulated chip, with the test acting as the device at the
 * other end of the line. `Link` acquires and opens a port, sets the peer to the same rate and
 * records both directions: `heard` is what the peer got, `received` and `events` are what the
 * receive callback saw. The tests then change rates, drive the CTS pin or send bytes, let
 * simulated time pass, and compare bytes, register values and durations.
 */
#include "vesk_hal/serial.h"

#include <numeric>

#include "lib/bytes/bytes.h"
#include "sim/mcu/usart.h"
#include "tests/support/firmware_test.h"
#include "tests/support/wires.h"
#include "vesk_hal/serial_control.h"

namespace {

using namespace sim::literals;
using platform::usart::Instance;

/// An open port, with the test at the far end of its line.
struct Link {
    VeskHalSerialHandle* port;
    sim::SerialLine& peer;
    // Shared with the peer's callback, which may outlive the `Link`.
    std::shared_ptr<std::string> heard = std::make_shared<std::string>();
    std::string received;
    std::vector<unsigned> events;

    Link(VeskHalSerialId id, uint32_t baud_rate)
        : port{vesk_hal_serial_control_acquire(id)}, peer{sim::serial_line(
                                                         static_cast<Instance>(id))} {
        test::set("coprocessor=absent");
        // The interrupt must not allocate.
        received.reserve(1000);
        // The longest stream collected here is 1000 bytes with one event each, so neither
        // container grows in the interrupt.
        events.reserve(1000);
        vesk_hal_serial_init(port, baud_rate);
        peer.set_peer_baud_rate(baud_rate);
        peer.on_receive([text = heard](ByteView bytes) { *text += text_view(bytes); });
        // The callback keeps this address, so a `Link` must stay where it was built.
        vesk_hal_serial_set_rx_callback(port, note_event, this);
    }

    // Takes at most one byte per call. An error without a byte is only noted.
    static void note_event(VeskHalSerialHandle* port, VeskHalSerialRxEvent event, void* context) {
        Link& link = *static_cast<Link*>(context);
        link.events.push_back(event);
        if (vesk_hal_serial_rx_available(port)) {
            link.received += static_cast<char>(vesk_hal_serial_rx(port));
        }
    }

    size_t send(std::string_view text, uint32_t timeout) const {
        return vesk_hal_serial_tx(port, byte_view(text).data(), text.size(), timeout);
    }
};

FIRMWARE_TEST(Serial, ChoosesPrescalerAndDividerForTheRate) {
    // The numbers hold for a 160 MHz clock. At 2400 baud the quotient is 66667, too large for 16
    // bits, so prescaler 2 (index 1) brings it to 33333. The last two rows use 8 samples per bit,
    // so the low digit of their divider is halved.
    const struct {
        uint32_t wanted;
        uint8_t prescaler_index;
        uint16_t divider;
        uint32_t real;
    } cases[] = {
        {10, 11, 62500, 10},
        {300, 5, 53333, 300},
        {2400, 1, 33333, 2400},
        {230400, 0, 694, 230547},
        {10'000'000, 0, 16, 10'000'000},
        {11'250'000, 0, 0x16, 11'428'571},
        {20'000'000, 0, 0x10, 20'000'000},
    };
    const Link link{VeskHalSerialIdUsart2, 9600};
    for (const auto& each : cases) {
        vesk_hal_serial_set_baud_rate(link.port, each.wanted);
        const auto setting = platform::usart::baud_divider(Instance::Usart2);
        EXPECT_EQ(setting.prescaler_index, each.prescaler_index) << each.wanted;
        EXPECT_EQ(setting.divider, each.divider) << each.wanted;
        EXPECT_EQ(vesk_hal_serial_get_baud_rate(link.port), each.real);
        EXPECT_EQ(link.peer.baud_rate(), each.real);
    }
    // One below and one above the accepted range.
    EXPECT_CRASH(vesk_hal_serial_set_baud_rate(link.port, 9), "vesk_check failed");
    EXPECT_CRASH(vesk_hal_serial_set_baud_rate(link.port, 20'000'001), "vesk_check failed");
}

FIRMWARE_TEST(Serial, PolledSendingStallsWhileThePeerIsNotReady) {
    const Link link{VeskHalSerialIdUsart1, 1'000'000};
    vesk_hal_serial_set_hw_flow_control(link.port, VeskHalSerialHwFlowControlRtsCts);
    const std::string text(1000, 'x');
    // PB4 is the CTS pin of this port; high means that the peer is not ready.
    sim::pin("PB4").drive(true);
    EXPECT_TRUE(vesk_hal_serial_get_pin_state(link.port, VeskHalSerialPinCts));

    // With no time to wait, nothing is queued.
    EXPECT_EQ(link.send(text, 0), 0U);
    const size_t queued = link.send(text, 5);
    EXPECT_LT(queued, text.size());
    // The FIFO cannot drain while CTS is high, so even 13 seconds do not help.
    EXPECT_FALSE(vesk_hal_serial_tx_wait_complete(link.port, 13'000));
    EXPECT_EQ(*link.heard, "");

    sim::pin("PB4").drive(false);
    // The bytes queued earlier also leave only now, so the time covers the whole text: 1000 bytes
    // of 10 bits at 1,000,000 baud take 10 ms.
    const sim::Time taken = test::time_of([&] {
        link.send(text.substr(queued), VeskWaitForever);
        EXPECT_TRUE(vesk_hal_serial_tx_wait_complete(link.port, 100));
    });
    EXPECT_EQ(*link.heard, text);
    EXPECT_NEAR(taken, 10_ms, 200_us);
}

FIRMWARE_TEST(Serial, InterruptsReportEachByteAndEachError) {
    Link link{VeskHalSerialIdUsart2, 230400};
    vesk_hal_serial_async_rx_start(link.port, true);
    const std::string text = std::string(999, 'a') + 'z';
    link.peer.send(byte_view(text));
    // 1000 bytes at 230400 baud take about 43 ms.
    vesk_delay_ms(50);
    EXPECT_EQ(link.received, text);
    EXPECT_EQ(link.events, std::vector<unsigned>(1000, VeskHalSerialRxEventData));
    link.events.clear();

    // The peer now sends at half the port's rate, which has to show up as a frame error.
    link.peer.set_peer_baud_rate(115200);
    link.peer.send(byte_view("?"));
    vesk_delay_ms(1);
    link.peer.disturb(platform::usart::kNoiseError | platform::usart::kOverrunError);
    vesk_delay_ms(1);
    // 4 is the frame error. Noise (8) and overrun (32) arrive at the same moment and share one
    // call.
    EXPECT_EQ(link.events, (std::vector<unsigned>{4, 8 | 32}));

    // An owner who forgot to stop leaves nothing behind for the next.
    vesk_hal_serial_control_release(link.port);
    // The release above came with reception still running, so this passes only if closing the port
    // stopped it. The temporary `Link` lives until the end of the statement.
    vesk_hal_serial_async_rx_start(Link{VeskHalSerialIdUsart2, 9600}.port, false);
}

FIRMWARE_TEST(Serial, DmaMovesWholeFramesAndLosesNothingBetweenThem) {
    Link link{VeskHalSerialIdUsart1, 11'250'000};
    vesk_hal_serial_set_hw_flow_control(link.port, VeskHalSerialHwFlowControlRtsCts);
    sim::pin("PB4").drive(false);
    vesk_hal_serial_dma_init(link.port);

    std::string frames(2048, 0);
    std::iota(frames.begin(), frames.end(), 'a');
    // The pattern repeats every 256 bytes, so both halves would be equal; this mark tells the
    // second frame from the first.
    frames[1024] = '!';
    std::string landed(frames.size(), 0);
    const auto into = reinterpret_cast<uint8_t*>(landed.data());
    int completions = 0;
    // Replaces the callback of `Link`, so `received` and `events` stay empty here.
    vesk_hal_serial_set_rx_callback(
        link.port, [](auto, auto, void* count) { ++*static_cast<int*>(count); }, &completions);

    vesk_hal_serial_dma_rx_start(link.port, into, 1024);
    // One byte short of the frame, so the callback must not come yet.
    link.peer.send(byte_view(frames).first(1023));
    vesk_delay_ms(10);
    EXPECT_EQ(completions, 0);
    // The first byte completes the frame. The other 1024 come while no DMA transfer is set up, and
    // flow control has to hold them back until the next start.
    link.peer.send(byte_view(frames).subspan(1023));
    vesk_delay_ms(10);
    EXPECT_EQ(completions, 1);
    vesk_hal_serial_dma_rx_start(link.port, into + 1024, 1024);
    vesk_delay_ms(10);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(landed, frames);

    sim::Time sent_at = 0;
    vesk_hal_serial_set_tx_callback(
        link.port, [](auto, auto, void* at) { *static_cast<sim::Time*>(at) = sim::now(); },
        &sent_at);
    const sim::Time start = sim::now();
    vesk_hal_serial_dma_tx(link.port, into, 1024);
    vesk_delay_ms(10);
    // The real rate is 11,428,571 baud, so 1024 bytes of 10 bits take 896 us. The rate asked for
    // would give 910 us, outside the tolerance.
    EXPECT_NEAR(sent_at - start, 896_us, 5_us);
    EXPECT_EQ(*link.heard, frames.substr(0, 1024));
}

FIRMWARE_TEST(Serial, AutoBaudSucceedsOnlyOnTheRightCharacterInTime) {
    const Link link{VeskHalSerialIdUsart2, 115200};
    // Differs from the port's own rate, so success shows that the rate was measured.
    link.peer.set_peer_baud_rate(921600);
    // Nothing sent runs into the time-out, "x" is the wrong character, and "U" is 0x55, which the
    // mode expects.
    for (const std::string_view character : {"", "x", "U"}) {
        link.peer.send(byte_view(character));
        EXPECT_EQ(vesk_hal_serial_set_auto_baud_rate(link.port,
                                                     VeskHalSerialAutoBaudRateMode0x55Frame, 100),
                  character == "U");
    }
    // At 160 MHz a divider of 174 gives 919,540 baud, within the tolerance; 173 would give 924,855
    // and miss it.
    EXPECT_NEAR(vesk_hal_serial_get_baud_rate(link.port), 921600, 3000);
}

FIRMWARE_TEST(SerialControl, TheConsoleGivesWayAndComesBack) {
    const auto console = std::make_shared<std::string>();
    sim::serial_line(Instance::Usart6).on_receive([console](ByteView bytes) {
        *console += text_view(bytes);
    });
    vesk_log_puts("a");

    VeskHalSerialHandle* const port = vesk_hal_serial_control_acquire(VeskHalSerialIdUsart6);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(vesk_hal_serial_control_acquire(VeskHalSerialIdUsart6), nullptr);
    // Lost, because the console has given up the port.
    vesk_log_puts("b");
    // The owner still holds the port, so this only stores the settings and "c" is lost too.
    vesk_hal_serial_control_set_logging_config(VeskHalSerialIdUsart6, 230400);
    vesk_log_puts("c");
    vesk_hal_serial_init(port, 9600);
    // The first call worked because the console had closed the port; a second one finds it open.
    EXPECT_CRASH(vesk_hal_serial_init(port, 9600), "vesk_check failed");

    vesk_hal_serial_control_release(port);
    // The console is back on the port, but that does not count as busy.
    EXPECT_FALSE(vesk_hal_serial_control_is_busy(VeskHalSerialIdUsart6));
    vesk_log_puts("d");
    vesk_hal_serial_control_set_logging_config(VeskHalSerialIdMax, 230400);
    vesk_log_puts("e");
    // Only the messages written while the console had the port came through.
    EXPECT_EQ(*console, "ad");
}

} // namespace
