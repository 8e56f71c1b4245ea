#include "applications/services/discovery/discovery.h"

#include <gtest/gtest.h>

TEST(Discovery, AHostNameKeepsLettersAndDigits) {
    EXPECT_EQ(discovery_host_name("Desk #2 (Room)"), "desk2room");
    EXPECT_EQ(discovery_host_name("---"), "kelmostrip");
}
