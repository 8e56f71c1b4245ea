/// The schematic: every part of the board, and how they are wired.
#include "sim/chips/bh1730.h"
#include "sim/chips/bq25798.h"
#include "sim/chips/card.h"
#include "sim/chips/led_matrix.h"
#include "sim/chips/ns4168.h"
#include "sim/chips/pd_source.h"
#include "sim/chips/ssd1320.h"
#include "sim/chips/usb_cable.h"
#include "sim/coprocessor/coprocessor.h"
#include "sim/core/console.h"
#include "sim/core/machine.h"
#include "sim/core/part.h"
#include "sim/host/usb_host.h"
#include "sim/mcu/dma.h"
#include "sim/mcu/flash.h"
#include "sim/mcu/gpio.h"
#include "sim/mcu/i2c.h"
#include "sim/mcu/rcc.h"
#include "sim/mcu/rng.h"
#include "sim/mcu/rtc.h"
#include "sim/mcu/sai.h"
#include "sim/mcu/script_ram.h"
#include "sim/mcu/sdmmc.h"
#include "sim/mcu/spi.h"
#include "sim/mcu/usart.h"
#include "sim/mcu/usb.h"
#include "sim/panel/screens.h"
#include "sim/updater_stage/updater_stage.h"

// Where one add call is nested in another, the inner part is added first and its result is handed
// to the outer one, so the nesting fixes both the wiring and the order.
void sim::build_board() {
    machine::add_core();
    add<Console>();

    add_rcc();
    add_gpio();
    add_dma();
    add_spi();
    add_i2c();
    add_usarts();
    add_flash();
    add_rtc();
    add_rng();
    add_sai();
    add_script_ram();
    usb_core::add_to_board();

    usb_cable::add_to_board();
    charger::add_to_board();
    light_sensor::add_to_board();
    amplifier::add_to_board();
    oled::add_to_board();

    add<PdSource>(add<Ucpd>());
    coprocessor::build();

    // Here the card comes first and the controller takes it, the reverse of the Ucpd line, where
    // the controller is the inner part.
    add<Sdmmc>(add<Card>());
    add<UpdaterStage>();

    add<UsbHost>(add<UsbDevice>());

    // Both arguments are complete before LedMatrix is added, and the screens follow last. C++
    // leaves open which argument runs first, so Octospi and Timers must not depend on each other's
    // order.
    panel::add_screens(add<LedMatrix>(add<Octospi>(), add<Timers>()));
}
