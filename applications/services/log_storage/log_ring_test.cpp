#include "applications/services/log_storage/log_ring.h"

#include <gtest/gtest.h>

#include <vector>

TEST(LogRing, SnapshotHoldsOnlyWholeLines) {
    const struct {
        std::vector<std::string_view> chunks;
        std::string_view lines;
    } cases[] = {
        {{}, ""},
        {{"no end"}, ""},
        {{"a\nb", "\nc"}, "a\nb\n"},
        {{"abcd\n", "efgh\n"}, "abcd\nefgh\n"},     // full, but nothing overwritten
        {{"abcd\n", "efgh\n", "i\n"}, "efgh\ni\n"}, // in two pieces
        {{"abcd\nef\n", "ghij"}, "ef\n"},           // the unfinished line crosses the end
        {{"abcdefgh", "ij\nk\nl"}, "k\n"},          // the cut line crosses the end
        {{"abcdefgh", "i\njk"}, ""},                // a single line end
        {{"a\n", "far too long a chunk\n"}, "a\n"},
    };
    for (const auto& [chunks, lines] : cases) {
        LogStorageBase ring{10};
        for (const std::string_view chunk : chunks) ring.log_storage_base_internal_capture(chunk);
        const auto [older, newer] = ring.log_storage_base_internal_snapshot();
        EXPECT_EQ(std::string{older}.append(newer), lines) << testing::PrintToString(chunks);
    }
}
