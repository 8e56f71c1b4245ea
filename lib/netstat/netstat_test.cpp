#include "lib/netstat/netstat.h"

#include "lib/network/network.h"
#include "tests/support/firmware_test.h"

#include <lwip/memp.h>

FIRMWARE_TEST(Netstat, OverloadBeginsAt85PercentOfAWatchedPool) {
    network_start();
    while (memp_malloc(MEMP_TCP_SEG)) {
    }
    for (int i = 0; i < 108; ++i) memp_malloc(MEMP_PBUF_POOL);
    EXPECT_FALSE(netstat_is_overloaded(NetstatLogOnOverload));

    memp_malloc(MEMP_PBUF_POOL);
    test::clear_log();
    EXPECT_TRUE(netstat_is_overloaded(NetstatLogNever));
    EXPECT_EQ(test::log(), "");
    EXPECT_TRUE(netstat_is_overloaded(NetstatLogOnOverload));
    EXPECT_TRUE(test::contains(test::log(), "Overload: pool PBUF_POOL: 109/128(85% >= 85%)"));
}
