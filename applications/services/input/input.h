/// Keys, encoder and mode switch, as reported by the co-processor.
///
/// Record "input" is the `Input`; record "input_events" is a `VeskPubSub` of `InputEvent`, whose
/// subscribers run on the input thread and must not block.
#pragma once

#include "lib/vesk/vesk.h"

#include <cstdint>

enum InputKey : uint8_t {
    InputKeyUp,
    InputKeyDown,
    InputKeyRight,
    InputKeyLeft,
    InputKeyOk,
    InputKeyBack,
    InputKeyStart,
    // The positions of the mode switch, in the order of `InputSwitchPosition`.
    InputKeyKelmo,
    InputKeyCustom,
    InputKeyOff,
    InputKeyApps,
    InputKeySettings,
    InputKeyMAX,
};

enum InputType : uint8_t {
    InputTypePress,
    InputTypeRelease,
    InputTypeShort,  ///< Just before the Release of a key held for less than 300 ms.
    InputTypeLong,   ///< Once, 300 ms after the Press.
    InputTypeRepeat, ///< Every 150 ms after Long.
    InputTypeMAX,
};

enum InputSwitchPosition : uint8_t {
    InputSwitchPositionKelmo,
    InputSwitchPositionStatus,
    InputSwitchPositionOff,
    InputSwitchPositionApps,
    InputSwitchPositionSettings,
    InputSwitchPositionMAX, ///< Not known yet.
};

struct InputEvent {
    InputKey key = InputKeyMAX;
    InputType type = InputTypeMAX;
    uint8_t sequence_source = 0;  ///< 0: the service; 1: the `input send` command.
    uint32_t sequence_number = 0; ///< Shared by all events from one Press to its Release.
};

struct Input;

int32_t input_srv(void* context);

/// Act as the hardware would, timing included. Any thread; never block.
void input_key_press(Input* input, InputKey key);
void input_key_release(Input* input, InputKey key);
/// A whole Press, Short, Release.
void input_key_toggle(Input* input, InputKey key);

/// State of one `InputSwitchPosition`. It is set at every report, changed or not, and falls back to
/// Kelmo when there is no report within 1500 ms of start.
VeskState* input_get_switch_pos(Input* input);

/// The enumerator's name; a value out of range is fatal.
const char* input_get_key_name(InputKey key);
const char* input_get_type_name(InputType type);
