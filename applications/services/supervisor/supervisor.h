/// Watches for what no app handles (battery, card, co-processor link, script engine), warns on both
/// displays, and powers off, restarts or repairs the card where that helps. It has no record.
#pragma once

#include <cstdint>

int32_t supervisor_start(void* context);
