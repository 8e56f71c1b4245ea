#include "applications/services/input/input.h"

#include <array>
#include <optional>

#include "applications/services/intercom/intercom.h"
#include "lib/bytes/bytes.h"

namespace {

constexpr uint32_t kPressTickMs = 150;
constexpr uint8_t kLongPressTicks = 2;
constexpr uint32_t kSwitchReportTimeoutMs = 1500;

constexpr size_t kReportSize = 4;
enum InputDevice : uint8_t { InputDeviceButton, InputDeviceSwitch, InputDeviceEncoder };
enum InputButton : uint8_t { InputButtonOk, InputButtonBack, InputButtonStart };
enum InputAction : uint8_t { InputActionPress, InputActionRelease };

constexpr bool is_switch_position(InputKey key) {
    return key >= InputKeyKelmo;
}

/// What was reported since the thread last looked, with a bit for each key. The bits alone would
/// lose the order, so it also notes how things ended.
struct Reports {
    uint16_t pressed = 0;
    uint16_t released = 0;
    uint16_t ends_pressed = 0;
    InputKey last_position = InputKeyMAX;
};

struct InputPinState {
    std::optional<vesk::LoopTimer> press_timer; ///< Runs while the key is held.
    uint32_t sequence = 0;
    uint8_t press_counter = 0;
};

} // namespace

struct Input {
    Input();

    void report(InputKey key, InputAction action);

    vesk::PubSub<InputEvent> event_pubsub;
    vesk::State<InputSwitchPosition> switch_pos{InputSwitchPositionMAX};
    vesk::EventLoop event_loop;

private:
    void input_custom_event_callback();
    void input_switch_startup_timer_callback();
    void replay(InputKey key, const Reports& reports);
    void press(InputKey key);
    void release(InputKey key);
    void input_press_timer_callback(InputKey key);
    void publish(InputKey key, InputType type);

    vesk::LoopTimer switch_startup_timer_;
    std::array<InputPinState, InputKeyMAX> pin_states_;
    uint32_t sequence_ = 0;
    Reports reports_; ///< Any thread, in a critical section.
};

Input::Input()
    : switch_startup_timer_{event_loop, VeskEventLoopTimerTypeOnce,
                            [this] { input_switch_startup_timer_callback(); }} {
    for (uint8_t key = 0; key < InputKeyMAX; ++key) {
        pin_states_[key].press_timer.emplace(
            event_loop, VeskEventLoopTimerTypePeriodic,
            [this, key] { input_press_timer_callback(InputKey{key}); });
    }
    event_loop.on_custom_event([this](uint32_t) { input_custom_event_callback(); });
    switch_startup_timer_.start(kSwitchReportTimeoutMs);
}

void Input::report(InputKey key, InputAction action) {
    vesk_check(key < InputKeyMAX);
    const auto bit = static_cast<uint16_t>(1U << key);
    const vesk::CriticalSection section;
    if (action == InputActionPress) {
        reports_.pressed |= bit;
        reports_.ends_pressed |= bit;
        if (is_switch_position(key)) reports_.last_position = key;
    } else {
        reports_.released |= bit;
        reports_.ends_pressed &= ~bit;
    }
    event_loop.raise(1);
}

void Input::input_custom_event_callback() {
    const Reports reports = [this] {
        const vesk::CriticalSection section;
        return std::exchange(reports_, {});
    }();
    for (uint8_t key = 0; key < InputKeyMAX; ++key) {
        if (key != reports.last_position) replay(InputKey{key}, reports);
    }
    if (reports.last_position != InputKeyMAX) replay(reports.last_position, reports);
}

void Input::input_switch_startup_timer_callback() {
    if (switch_pos.get() == InputSwitchPositionMAX) switch_pos.set(InputSwitchPositionKelmo);
}

void Input::replay(InputKey key, const Reports& reports) {
    const auto in = [key](uint16_t keys) { return (keys >> key & 1) != 0; };
    const bool pressed_anew = in(reports.released) && in(reports.ends_pressed);
    const bool was_held = pin_states_[key].press_timer->running();

    if (in(reports.pressed) && !(pressed_anew && was_held)) press(key);
    if (in(reports.released)) release(key);
    if (pressed_anew) press(key);
}

void Input::press(InputKey key) {
    InputPinState& pin = pin_states_[key];
    pin.sequence = ++sequence_;
    pin.press_timer->start(kPressTickMs);
    if (is_switch_position(key)) {
        switch_pos.set(static_cast<InputSwitchPosition>(key - InputKeyKelmo));
    }
    publish(key, InputTypePress);
}

void Input::release(InputKey key) {
    InputPinState& pin = pin_states_[key];
    pin.press_timer->stop();
    if (std::exchange(pin.press_counter, 0) < kLongPressTicks) publish(key, InputTypeShort);
    publish(key, InputTypeRelease);
}

void Input::input_press_timer_callback(InputKey key) {
    uint8_t& counter = pin_states_[key].press_counter;
    if (counter == kLongPressTicks) {
        publish(key, InputTypeRepeat);
    } else if (++counter == kLongPressTicks) {
        publish(key, InputTypeLong);
    }
}

void Input::publish(InputKey key, InputType type) {
    event_pubsub.publish({.key = key, .type = type, .sequence_number = pin_states_[key].sequence});
}

namespace {

/// A report is the device, a reserved byte and two bytes that depend on the device.
void input_intercom_rx_callback(const void* data, size_t size, void* context) {
    if (size != kReportSize) return;
    auto* const input = static_cast<Input*>(context);
    ByteReader report{byte_view(data, size)};
    const uint8_t device = report.u8();
    report.skip(1);

    if (device == InputDeviceButton) {
        const uint8_t button = report.u8();
        if (button > InputButtonStart) return;
        const auto key = static_cast<InputKey>(InputKeyOk + button);
        input->report(key, report.u8() == InputActionPress ? InputActionPress : InputActionRelease);
    } else if (device == InputDeviceSwitch) {
        const uint8_t position = report.u8();
        if (position >= InputSwitchPositionMAX) return;
        input_key_toggle(input, static_cast<InputKey>(InputKeyKelmo + position));
    } else if (device == InputDeviceEncoder) {
        input_key_toggle(input, report.i16() > 0 ? InputKeyUp : InputKeyDown);
    }
}

} // namespace

void input_key_press(Input* input, InputKey key) {
    vesk_check(input);
    input->report(key, InputActionPress);
}

void input_key_release(Input* input, InputKey key) {
    vesk_check(input);
    input->report(key, InputActionRelease);
}

void input_key_toggle(Input* input, InputKey key) {
    const vesk::CriticalSection as_one;
    input_key_press(input, key);
    input_key_release(input, key);
}

VeskState* input_get_switch_pos(Input* input) {
    vesk_check(input);
    return input->switch_pos.handle();
}

const char* input_get_key_name(InputKey key) {
    static constexpr const char* kNames[InputKeyMAX] = {
        "InputKeyUp",     "InputKeyDown", "InputKeyRight", "InputKeyLeft",
        "InputKeyOk",     "InputKeyBack", "InputKeyStart", "InputKeyKelmo",
        "InputKeyCustom", "InputKeyOff",  "InputKeyApps",  "InputKeySettings"};
    if (key >= InputKeyMAX) vesk_crash();
    return kNames[key];
}

const char* input_get_type_name(InputType type) {
    static constexpr const char* kNames[InputTypeMAX] = {
        "InputTypePress", "InputTypeRelease", "InputTypeShort", "InputTypeLong", "InputTypeRepeat"};
    if (type >= InputTypeMAX) vesk_crash();
    return kNames[type];
}

int32_t input_srv(void*) {
    const auto input = std::make_unique<Input>();
    vesk_record_create("input_events", input->event_pubsub.handle());
    vesk_record_create("input", input.get());

    const vesk::Record<Intercom> intercom{"intercom"};
    intercom_channel_open(intercom.get(), IntercomChannelIdInput, input_intercom_rx_callback,
                          input.get());
    input->event_loop.run();
    return 0;
}
