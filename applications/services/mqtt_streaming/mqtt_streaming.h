/// The state stream for the cloud. A message on "stream-request" starts it, or renews it, for as
/// long as that message's expiry interval; an empty one stops it. There is one stream at a time.
#pragma once

#include "applications/services/state_publisher/rate_limiter.h"

#include <string_view>

int32_t mqtt_streaming_srv(void* context);

/// Reads {"message_limits": {"max_count": 2, "interval_s": 1.5}}. Anything else means no limit.
RateLimiterLimit parse_rate_limit(std::string_view payload);
