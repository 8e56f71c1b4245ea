#include "applications/services/cli_commands_common/cli_commands_common.h"

#include "sim/core/options.h"
#include "tests/support/firmware_test.h"

FIRMWARE_TEST(LogCommand, AClientThatDoesNotReadHoldsUpNobodyWhoLogs) {
    const PipeSideBundle pipe = pipe_alloc(512, 1);
    const PipeSidePtr client{pipe.alices_side};
    const PipeSidePtr shell{pipe.bobs_side};
    vesk::Thread command{"log", 2048, [&] {
                             std::string args;
                             pipe_install_as_stdio(shell.get());
                             cli_command_log(shell.get(), &args, nullptr);
                         }};
    command.start();
    vesk_delay_tick(1);

    vesk::Thread logger{"Logger", 2048, [] {
                            for (int i = 0; i < 100; ++i) VESK_LOG_I("Test", "line %d", i);
                        }};
    logger.start();
    EXPECT_TRUE(test::wait_until([&] { return logger.stopped(); }));
    EXPECT_EQ(pipe_bytes_available(client.get()), 512U);
    pipe_close(client.get());
}

FIRMWARE_TEST_WITH(UptimeCommand, CountsDaysHoursMinutesAndSeconds,
                   [] { sim::options().first_tick = 93'784'000; }) {
    cli_command_uptime(nullptr, nullptr, nullptr);
    vesk_thread_stdout_flush();
    EXPECT_TRUE(test::contains(test::log(), "Uptime: 01d 02h 03m 04s"));
}
