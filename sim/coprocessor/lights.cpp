/// Channel 3: the status lights. The panel page animates the preset.
#include <cstdio>

#include "sim/coprocessor/channels.h"

namespace sim::coprocessor {
namespace {

constexpr std::array kPresets = {"off", "static", "fade", "rainbow", "blink", "notification"};

// Holds the last look that was commanded, for `describe` to report. Valid commands get no answer,
// and a bad one is logged and changes nothing.
class Lights : public Channel {
public:
    explicit Lights(Chip& chip) : Channel{chip, 3} {}

    void on_frame(Bytes command) override {
        // The bound on the preset is what keeps the index into `kPresets` valid in `describe`.
        if (command.size() == 6 && command[0] == RunPreset && command[1] < kPresets.size()) {
            look_.preset = command[1];
            // The lowest byte comes first: 0x11, 0x22, 0x33 in bytes 2 to 4 make 0x332211,
            // reported as "#332211".
            look_.rgb = command[4] << 16 | command[3] << 8 | command[2];
        } else if (command.size() == 6 && command[0] == SetBrightness && command[1] <= 100) {
            look_.brightness = command[1];
        } else {
            chip_.log("Bad status lights command");
        }
    }

    // A halt brings back the defaults: preset "off", color zero and brightness 100.
    void on_halt() override { look_ = {}; }

    void describe(Report& report) const override {
        char color[16];
        std::snprintf(color, sizeof color, "#%06x", look_.rgb);
        report.add("lights", Report{}
                                 .add("preset", kPresets[look_.preset])
                                 .add("color", std::string_view{color})
                                 .add("brightness", look_.brightness));
    }

private:
    enum Command : uint8_t { RunPreset, SetBrightness };

    struct Look {
        size_t preset = 0;
        unsigned rgb = 0;
        int brightness = 100;
    } look_;
};

} // namespace

void add_lights(Chip& chip) {
    add<Lights>(chip);
}

} // namespace sim::coprocessor
