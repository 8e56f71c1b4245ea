#include "applications/services/mqtt_streaming/mqtt_streaming.h"

#include <gtest/gtest.h>

namespace {

TEST(MqttStreaming, LimitsAreRoundedAndSaturatedOrElseAbsent) {
    const std::tuple<std::string, uint32_t, uint32_t> cases[] = {
        {R"({"max_count":2,"interval_s":1.5})", 2, 1500},
        {R"({"max_count":2.5,"interval_s":0.0625})", 3, 63},
        {R"({"max_count":1e30,"interval_s":1e300})", INT32_MAX, INT32_MAX},
        {R"({"max_count":0.4,"interval_s":10})", 0, 0},
        {R"({"max_count":2,"interval_s":-1})", 0, 0},
        {R"({"max_count":"2","interval_s":1})", 0, 0},
        {R"({"max_count":2})", 0, 0},
        {"not JSON", 0, 0},
    };
    for (const auto& [limits, count, period_ms] : cases) {
        const RateLimiterLimit limit = parse_rate_limit(R"({"message_limits":)" + limits + "}");
        EXPECT_EQ(limit.max_packet_count, count) << limits;
        EXPECT_EQ(limit.period_ms, period_ms) << limits;
    }
}

} // namespace
