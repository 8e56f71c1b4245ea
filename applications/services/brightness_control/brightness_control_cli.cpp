/*
 * Implements two console commands, one for the displays and one that prints the light sensor's
 * readings. The display command takes the first word as the action and leaves the rest of `args`
 * to it, each reader removing what it has read. An action returns false only to get the usage text
 * printed; after an error message of its own it returns true. Brightness goes through the
 * brightness service, while the gamma table goes straight to the back display.
 */
#include "applications/services/brightness_control/brightness_control_cli.h"

#include "applications/services/brightness_control/brightness_control.h"
#include "applications/services/brightness_control/brightness_conv.h"
#include "applications/services/gui/modules/image.h"
#include "applications/services/gui/modules/widget_ptr.h"
#include "lib/storage/storage.h"
#include "lib/toolbox/strint.h"
#include "vesk_hal/light_sensor.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr uint32_t kPollMs = 50;
constexpr int kMaxPulseWidth = 63;

// Each action answers false when its arguments call for the usage text.

std::optional<GuiDisplayId> read_display(std::string* args) {
    std::string word;
    args_read_string_and_trim(args, &word);
    if (word == "front") return GuiDisplayIdFront;
    if (word == "back") return GuiDisplayIdBack;
    return std::nullopt;
}

// Blocks the console while the image is on the screen, until the pipe breaks or the user sends ETX
// (Ctrl+C). The image belongs to this call and goes when it returns.
bool show_image(PipeSide* pipe, std::string* args) {
    const std::optional<GuiDisplayId> display = read_display(args);
    std::string path;
    if (!display || !args_read_probably_quoted_string_and_trim(args, &path)) return false;
    if (!storage_file_exists(vesk::Record<Storage>{RECORD_STORAGE}.get(), path.c_str())) {
        printf("Error! File not found '%s'", path.c_str());
        return true;
    }
    const vesk::Record<Gui> gui{RECORD_GUI};
    WidgetPtr<Image> image;
    bool shown = false;
    {
        // Held only while the widget is built. Keeping it through the wait below would shut other
        // users out of the GUI for as long as the image is shown.
        const GuiLock lock;
        image.reset(image_alloc(gui_get_root(gui.get(), GuiLayerIdSystem, *display)));
        shown = image_set_source(image.get(), path.c_str());
    }
    if (!shown) {
        printf("Error! Unable to set '%s' as image source", path.c_str());
        return true;
    }
    while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) vesk_delay_ms(kPollMs);
    return true;
}

bool set_brightness(std::string* args) {
    std::string word;
    if (!args_read_string_and_trim(args, &word)) return false;
    const vesk::Record<BrightnessControl> control{RECORD_BRIGHTNESS_CONTROL};
    int32_t number = 0;
    if (word == "auto") {
        brightness_control_set_auto_brightness(control.get());
    } else if (strint_to_int32(word.c_str(), nullptr, &number, 10) == StrintParseNoError) {
        // Clamped as a 32-bit number before it is narrowed: 300 becomes 100, where a plain cast to
        // `uint8_t` would make it 44.
        brightness_control_set_manual_brightness(control.get(),
                                                 brightness_conv_int_to_user_clamped(number).val);
    } else {
        printf("Error! Unable to parse '%s' as brightness value ", word.c_str());
    }
    return true;
}

// Fills the table with `max` * share ^ gamma, the share rising in equal steps to 1, so the last
// entry is `max` itself. With `max` 63 and 200 percent, a share of 0.5 gives 63 * 0.25 = 15.75,
// stored as 16.
void set_back_gamma(int max, int gamma_percent) {
    BackDisplayGammaTable table{};
    const float gamma = static_cast<float>(gamma_percent) / 100;
    float level = 0;
    printf("New gamma table: ");
    for (uint8_t& width : table.data) {
        const float share = ++level / static_cast<float>(std::size(table.data));
        // Rounding up keeps small results from dropping to 0. The cast is in range because the
        // caller limits `max` to 63.
        width = static_cast<uint8_t>(std::ceil(static_cast<float>(max) * std::pow(share, gamma)));
        printf("0x%02hhX, ", width);
    }
    printf("\r\n");
    back_display_set_gamma_table(vesk::Record<BackDisplaySrv>{RECORD_BACK_DISPLAY}.get(), &table);
}

// Reads the display, the maximum and the gamma in percent, in that order, and stops at the first
// that is missing or out of range. A gamma of 0 is refused: any share to the power of 0 is 1,
// which would set the whole table to `max`.
bool set_gamma(std::string* args) {
    const std::optional<GuiDisplayId> display = read_display(args);
    if (!display) return false;
    int max = 0;
    int gamma = 0;
    if (display == GuiDisplayIdFront) {
        printf("Front display gamma setting is not implemented");
    } else if (!args_read_int_and_trim(args, &max)) {
        printf("Error: missing maximum value");
    } else if (max < 0 || max > kMaxPulseWidth) {
        printf("Error: maximum value is out of range");
    } else if (!args_read_int_and_trim(args, &gamma)) {
        printf("Error: missing gamma value");
    } else if (gamma < 1) {
        printf("Error: gamma value is out of range");
    } else {
        set_back_gamma(max, gamma);
    }
    return true;
}

} // namespace

void cli_command_display(PipeSide* pipe, std::string* args, void*) {
    std::string action;
    args_read_string_and_trim(args, &action);
    // A known action with bad arguments returns false, matches none of the later names and so ends
    // at the usage text, like an unknown action.
    if ((action == "show" && show_image(pipe, args)) ||
        (action == "brightness" && set_brightness(args)) ||
        (action == "gamma" && set_gamma(args))) {
        return;
    }
    printf("Incorect arguments\r\nUsage: display <action> <action_args>\r\n"
           "Actions:\r\n"
           "\tshow <front|back> <path_file> - show image from path_file\r\n"
           "\tbrightness <0-100|auto> - set display brightness value or 'auto'\r\n");
}

void cli_command_light_sensor(PipeSide*, std::string*, void*) {
    const VeskHalI2cBusHandle* bus = &vesk_hal_i2c_handle_1;
    uint16_t data0 = 0;
    uint16_t data1 = 0;
    float lux = 0;
    // The chain stops at the first read that fails, so the numbers are printed only when all three
    // are from the sensor.
    if (vesk_hal_light_sensor_read_raw(bus, VeskHalLightSensorLightWavelength600nm, &data0) &&
        vesk_hal_light_sensor_read_raw(bus, VeskHalLightSensorLightWavelength840nm, &data1) &&
        vesk_hal_light_sensor_read_lux(bus, &lux)) {
        printf("data0: %d\r\ndata1: %d\r\nlux  : %.2f\r\n", data0, data1, static_cast<double>(lux));
    } else {
        printf("Error: Can't reach sensor via I2C.\r\n");
    }
}
