#include "applications/services/kelmo_timer/switch_tracker.h"

#include <gtest/gtest.h>

namespace {

/// In a script, 1 and 0 are reports, N and F are wishes for on and off, and a dot is ten seconds.
/// In the result, n and f are requests that went out, and 1 and 0 reports taken for commands.
std::string play(std::string_view script) {
    std::string result;
    uint32_t now = 0;
    SwitchTracker tracker{[&](MatterSwitchState state) {
        result += state == MatterSwitchStateOn ? 'n' : 'f';
        return true;
    }};
    for (const char step : script) {
        const auto state = step == '1' || step == 'N' ? MatterSwitchStateOn : MatterSwitchStateOff;
        if (step == '.') {
            now += 10'000;
        } else if (step == 'N' || step == 'F') {
            tracker.want(state, now);
        } else if (tracker.report(state, now)) {
            result += step;
        }
    }
    return result;
}

TEST(SwitchTracker, TellsCommandsFromEchoes) {
    const std::pair<const char*, const char*> cases[] = {
        {"1", ""},        // the first value is only remembered
        {"01N0F", "10"},  // commands need no answer
        {"0N1F0", "nf"},  // echoes are no commands
        {"1FN01", "fn"},  // a late echo stops nothing, and the last wish is sent after it
        {"1FNF01", "f1"}, // one request at a time
        {"F10", "f"},     // asked before the first value
        {"1F.N0", "f0"},  // a lost request does not swallow a command
    };
    for (const auto& [script, expected] : cases) {
        EXPECT_EQ(play(script), expected) << script;
    }
}

} // namespace
