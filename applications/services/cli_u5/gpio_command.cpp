#include "applications/services/cli_u5/debug_commands.h"

#include "vesk_hal/resources.h"

#include <algorithm>
#include <cstdio>

namespace {

struct CliGpioPinNamePair {
    const char* name;
    const GpioPin* pin;
};

constexpr CliGpioPinNamePair gpios[] = {
    {"en_back_disp", &gpio_back_display_vcc_en},
    {"en_front_disp", &gpio_front_display_power_en},
    {"en_audio", &gpio_audio_en},
};

void print_usage() {
    printf("Usage:\r\ngpio <pin_name> <0|1>\t - Set gpio value\r\nPins: ");
    for (const auto& gpio : gpios) printf("%s%s", &gpio == gpios ? "" : ", ", gpio.name);
}

} // namespace

void cli_command_gpio(PipeSide*, std::string* args, void*) {
    std::string name;
    args_read_string_and_trim(args, &name);
    const auto* gpio = std::ranges::find(gpios, name, &CliGpioPinNamePair::name);
    int value = 0;
    if (gpio == std::end(gpios) || !args_read_int_and_trim(args, &value) || value < 0 ||
        value > 1) {
        return print_usage();
    }
    vesk_hal_gpio_write(gpio->pin, value == 1);
    printf("Pin %s => %d", gpio->name, value);
}
