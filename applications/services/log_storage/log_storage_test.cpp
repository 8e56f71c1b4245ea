/*
 * Runs the log storage service on simulated hardware and reads its dumps back from the card. The
 * tests cover who holds the serial port, which lines reach the file, what a burst larger than the
 * stream leaves behind, and that a dump reports failure when the card is full or a transfer fails.
 * Bytes pass through the service's event loop, so the tests wait some ticks after sending them.
 */
#include "applications/services/log_storage/log_storage.h"

#include "applications/services/device_info/device_info.h"
#include "lib/bytes/bytes.h"
#include "sim/chips/card.h"
#include "sim/mcu/usart.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"
#include "vesk_hal/sdmmc.h"
#include "vesk_hal/serial_control.h"

namespace {

LogStorage* start_log_storage() {
    // Storage comes first because the service opens its record while it is being built.
    test::start_storage();
    device_info_on_system_start();
    test::start_service(log_storage_srv, "log_storage");
    return vesk::Record<LogStorage>{"log_storage"}.get();
}

} // namespace

FIRMWARE_TEST(LogStorage, HoldsTheCoprocessorsPortUnlessSuspended) {
    LogStorage* logs = start_log_storage();
    // The suspension count goes 0, 1, 2, 1, 0: the first resume has nothing to undo, and the port
    // comes back only with the last one.
    const struct {
        void (*call)(LogStorage*);
        bool holds_port;
    } steps[] = {
        {log_storage_resume_remote, true},   {log_storage_suspend_remote, false},
        {log_storage_suspend_remote, false}, {log_storage_resume_remote, false},
        {log_storage_resume_remote, true},
    };
    for (const auto& [call, holds_port] : steps) {
        call(logs);
        EXPECT_EQ(vesk_hal_serial_control_is_busy(VeskHalSerialIdUsart2), holds_port);
    }
}

FIRMWARE_TEST(LogStorage, DumpsWhatTheCoprocessorHasWrittenOnItsPort) {
    LogStorage* logs = start_log_storage();
    {
        const sim::Access access;
        sim::serial_line(platform::usart::Instance::Usart2).send(byte_view("radio up\r\nradio d"));
    }
    vesk_delay_tick(10);
    // Giving up the port must not discard what was captured before.
    log_storage_suspend_remote(logs);
    ASSERT_TRUE(log_storage_dump(logs, nullptr));
    const auto dump = storage_read_file(test::start_storage(), "/ext/log.txt", 65536);
    // "radio d" has no line end yet, so the dump leaves it out.
    EXPECT_TRUE(dump.value_or("").ends_with("radio up\r\n"));
}

FIRMWARE_TEST(LogStorage, ABurstLosesItsTailAndIsReportedOnce) {
    LogStorage* logs = start_log_storage();
    // Lets the service empty the stream of start-up messages, so that the burst fills all 256
    // bytes and the six of "lost\r\n" do not fit.
    vesk_delay_tick(10);
    vesk_log_puts((std::string(256, 'a') + "lost\r\n").c_str());
    // Gives the service time to log its warning ahead of "later".
    vesk_delay_tick(10);
    vesk_log_puts("later\r\n");
    ASSERT_TRUE(log_storage_dump(logs, nullptr));

    const auto dump = storage_read_file(test::start_storage(), "/ext/log.txt", 65536).value_or("");
    EXPECT_TRUE(test::contains(dump, std::string(256, 'a')));
    EXPECT_FALSE(test::contains(dump, "lost"));
    EXPECT_TRUE(test::contains(dump, "Local log overrun occurred\r\nlater\r\n"));
    EXPECT_EQ(dump.find("overrun"), dump.rfind("overrun"));
}

FIRMWARE_TEST(LogStorage, ADumpThatDoesNotFitIsAFailure) {
    LogStorage* logs = start_log_storage();
    test::fill_card(test::start_storage());
    EXPECT_FALSE(log_storage_dump(logs, nullptr));
    EXPECT_TRUE(test::contains(test::log(), "Failed to write log data to file"));
}

/// The last transfers that can fail are those of the final flush, when the file is closed.
FIRMWARE_TEST(LogStorage, ADumpIsSavedOnlyIfEveryTransferSucceeded) {
    LogStorage* logs = start_log_storage();
    Storage* storage = test::start_storage();
    auto& card = sim::get<sim::Card>();
    // Each round lets one more transfer succeed before the fault. A card that is no longer alive
    // has met the fault, and the dump must have failed; once the card survives, the fault was
    // never reached and the dump must be saved.
    for (unsigned good_transfers = 0;; ++good_transfers) {
        SCOPED_TRACE(good_transfers);
        card.set_fault(sim::Card::Fault::Crc, good_transfers);
        const bool saved = log_storage_dump(logs, nullptr);
        card.set_fault(sim::Card::Fault::None);
        if (vesk_hal_sd_alive()) {
            EXPECT_TRUE(saved);
            EXPECT_GT(good_transfers, 2U);
            break;
        }
        EXPECT_FALSE(saved);
        ASSERT_EQ(vesk_hal_sdmmc_init_card(), VeskHalSdErrorNone);
        ASSERT_EQ(storage_sd_mount(storage, "/ext"), FSE_OK);
    }
}
