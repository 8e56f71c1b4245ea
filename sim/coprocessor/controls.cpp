/// Channel 0: the keys, the encoder and the mode switch, worked through the panel port.
#include <cstdlib>

#include "sim/chips/bq25798.h"
#include "sim/coprocessor/channels.h"
#include "sim/core/panel.h"

namespace sim::coprocessor {
namespace {

const std::vector<std::string> kKeys = {"ok", "back", "start"};
const std::vector<std::string> kPositions = {"kelmo", "status", "off", "apps", "settings"};

constexpr int64_t kDefaultHoldMs = 50;
/// A brisk turn by hand.
constexpr Time kDetentTime = 20_ms;
/// For the report to cross the link and reach the app.
constexpr Time kSettleTime = 20_ms;

class Controls : public Channel {
public:
    explicit Controls(Chip& chip) : Channel{chip, 0} {
        add_action("/key", &Controls::work_key);
        add_action("/turn", &Controls::turn_encoder);
        add_action("/switch", &Controls::move_switch);
    }

    void on_open() override { report(Switch, position_); }
    void describe(Report& report) const override { report.add("switch", kPositions[position_]); }

private:
    enum Device : uint8_t { Button, Switch, Encoder };

    /// `action` returns how long the hand is busy.
    void add_action(const char* path, Time (Controls::*action)(const panel::Request&)) {
        panel::add_route("POST", path,
                         [=, this](const panel::Request& request, panel::Reply reply) {
                             const Time busy = (this->*action)(request);
                             panel::reply_after(busy + kSettleTime, std::move(reply));
                         });
    }

    Time work_key(const panel::Request& request) {
        const auto key = static_cast<uint8_t>(request.choice("name", kKeys));
        if (request.has("down")) {
            report_key(key, request.number("down", 0, 1));
            return 0;
        }
        const Time hold = request.number("hold_ms", 0, 3'600'000, kDefaultHoldMs) * 1_ms;
        report_key(key, true);
        after(hold, [=, this] { report_key(key, false); });
        return hold;
    }

    Time turn_encoder(const panel::Request& request) {
        const int64_t steps = request.number("steps", -1000, 1000);
        const auto delta = static_cast<uint16_t>(steps > 0 ? 1 : -1);
        Time last = 0;
        for (int64_t step = 0; step < std::abs(steps); ++step) {
            last = step * kDetentTime;
            after(last, [=, this] { report(Encoder, delta); });
        }
        return last;
    }

    Time move_switch(const panel::Request& request) {
        const auto position = static_cast<uint8_t>(request.choice("position", kPositions));
        if (std::exchange(position_, position) != position) report(Switch, position);
        return 0;
    }

    void report_key(uint8_t key, bool down) {
        // Start is also wired to the charger, so it works on a device that is switched off.
        if (down && kKeys[key] == "start") charger::press_wake_button();
        report(Button, key | !down << 8);
    }

    void report(Device device, uint16_t value) {
        send(std::array<uint8_t, 4>{device, 0, static_cast<uint8_t>(value),
                                    static_cast<uint8_t>(value >> 8)});
    }

    uint8_t position_ = 0;
};

} // namespace

void add_controls(Chip& chip) {
    add<Controls>(chip);
}

} // namespace sim::coprocessor
