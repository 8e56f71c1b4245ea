#include <lwip/sockets.h>

#include "applications/services/time/time_service.h"
#include "lib/bytes/bytes.h"
#include "lib/network/network.h"
#include "lib/toolbox/text.h"
#include "tests/support/wifi.h"

namespace {

constexpr int64_t k2030 = 1'893'456'000;
constexpr int64_t kFrom1900To1970 = 2'208'988'800;

/// An SNTP server on the device's own loopback interface.
struct Server {
    int64_t timestamp = k2030; ///< 0 keeps it silent.
    int requests = 0;

    void serve() {
        const NetworkThread network;
        const int socket = lwip_socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in peer{
            .sin_len = sizeof peer, .sin_family = AF_INET, .sin_port = lwip_htons(123)};
        socklen_t size = sizeof peer;
        auto* const address = reinterpret_cast<sockaddr*>(&peer);
        lwip_bind(socket, address, size);
        for (uint8_t packet[48];
             lwip_recvfrom(socket, packet, sizeof packet, 0, address, &size) == 48;) {
            ++requests;
            if (timestamp == 0) continue;
            uint8_t reply[48];
            const auto seconds = static_cast<uint32_t>(timestamp + kFrom1900To1970);
            ByteWriter writer{reply};
            writer.u8(0x24).u8(1).fill(22).bytes(ByteView{packet}.last(8));
            writer.u32_be(seconds).u32(0).u32_be(seconds).u32(0);
            lwip_sendto(socket, reply, sizeof reply, 0, address, size);
        }
    }
};

struct Rig {
    Rig() {
        test::start_wifi();
        vesk::start_detached("Sntp", 4096, [this] { server.serve(); });
        test::start_service(time_srv, "time");
        time = vesk::Record<Time>{"time"}.get();
        time_get_settings(time, &settings);
        text_copy(settings.server_address, "udp://127.0.0.1:123");
    }

    int requests_after(uint32_t seconds) {
        vesk_delay_ms(seconds * 1000);
        return server.requests;
    }

    Server server;
    Time* time = nullptr;
    TimeSettings settings;
};

FIRMWARE_TEST(NetworkTime, SetsTheClockAndFollowsTheIntervals) {
    Rig rig;
    rig.settings.background_sync_interval = 7200;
    ASSERT_TRUE(time_set_settings(rig.time, &rig.settings));
    ASSERT_TRUE(time_set_settings(rig.time, &rig.settings));
    EXPECT_EQ(rig.requests_after(2), 1);
    EXPECT_NEAR(time_get_timestamp_ms(rig.time), (k2030 + 2) * 1000, 1100);
    EXPECT_TRUE(
        datetime_format_timestamp(time_get_local_time(rig.time)).starts_with("2029-12-31T19:00:0"));

    rig.server.timestamp = 0;
    EXPECT_EQ(rig.requests_after(7190), 1);
    EXPECT_EQ(rig.requests_after(20), 2);
    EXPECT_EQ(rig.requests_after(580), 2);
    EXPECT_EQ(rig.requests_after(50), 3);

    rig.settings.is_enabled = false;
    ASSERT_TRUE(time_set_settings(rig.time, &rig.settings));
    EXPECT_EQ(rig.requests_after(700), 3);
}

FIRMWARE_TEST(NetworkTime, AYearThatTheClockCannotHoldIsAFailure) {
    Rig rig;
    rig.server.timestamp = 900'000'000;
    const int64_t before = time_get_timestamp_ms(rig.time);
    time_set_settings(rig.time, &rig.settings);
    EXPECT_EQ(rig.requests_after(2), 1);
    EXPECT_TRUE(test::contains(test::log(), "SNTP time update failed"));
    EXPECT_NEAR(time_get_timestamp_ms(rig.time), before + 2000, 500);
}

} // namespace
