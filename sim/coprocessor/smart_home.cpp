/// Channel 8: the Matter backend, and a controller that the panel port works.
///
/// There is no Matter stack here: the codes only have the usual look, and a fabric is a count.
#include <algorithm>
#include <string>

#include "sim/coprocessor/channels.h"
#include "sim/core/panel.h"
#include "sim/core/random.h"
#include "sim/core/state_folder.h"

namespace sim::coprocessor {
namespace {

constexpr size_t kFrameSize = 538;
constexpr Time kWindowTime = 900_s;
constexpr Time kCommissioningTime = 1_s;
/// For a report to cross the link and reach its subscribers.
constexpr Time kSettleTime = 20_ms;
constexpr uint8_t kMaxFabrics = 5;

enum Type : uint8_t {
    Initialization,
    BackendReady,
    SwitchState,
    SwitchStartupMode,
    FactoryReset,
    Commission,
    PairingCodes,
    CommissionStatus,
    FabricCountUpdate,
};
enum Status : uint8_t { Started = 1, Complete, Failed };
enum Startup : uint8_t { Off, On, Toggle, Last };
constexpr const char* kStartupNames[] = {"off", "on", "toggle", "last"};

/// What the chip keeps in its flash.
struct Flash {
    std::array<char, 11> manual_code;
    std::array<char, 19> qr_code;
    uint8_t fabrics;
    uint8_t startup;
    uint8_t on;
};

// Digits come first in the alphabet, so `% 10` picks decimal digits for the manual code, while the
// QR code draws on all 38 characters.
void provision(std::span<std::byte> bytes) {
    constexpr std::string_view kBase38 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.";
    Flash& flash = *reinterpret_cast<Flash*>(bytes.data());
    for (char& digit : flash.manual_code) digit = kBase38[random_word() % 10];
    for (char& letter : flash.qr_code) letter = kBase38[random_word() % kBase38.size()];
}

// Two parties share this state: the microcontroller, through `on_frame`, and the controller,
// through the panel routes. Both work the switch through `set_switch`, so the microcontroller gets
// a report whichever side caused the change.
class SmartHome : public Channel {
public:
    explicit SmartHome(Chip& chip) : Channel{chip, 8} {
        add_action("/matter/commission", &SmartHome::commission);
        add_action("/matter/switch", &SmartHome::work_switch);
        add_action("/matter/remove", &SmartHome::remove_fabric);
        panel::add_choice("matter", {"ok", "silent", "unprovisioned"},
                          [this](size_t choice) { fault_ = static_cast<Fault>(choice); });
    }

    void on_frame(Bytes frame) override {
        if (frame.size() != kFrameSize || fault_ == Fault::Silent) return;
        // Initialization is the one request taken before the backend is ready, as it is what makes
        // it so. After a halt it has to come again.
        if (frame[0] == Initialization) return initialise(frame);
        if (!ready_) return;
        switch (frame[0]) {
        // On the link 2 means on and 1 off, as in the reports from `set_switch`; any value but 2
        // is taken for off.
        case SwitchState: return set_switch(frame[2] == 2);
        // The value is stored as it comes. `describe` reduces it modulo 4 to stay within the
        // names, and `initialise` treats an unknown mode as off.
        case SwitchStartupMode: flash_.startup = frame[2]; return;
        case FactoryReset: return factory_reset();
        case Commission: return open_window();
        }
    }

    // Stopping the timers keeps a commissioning in progress from reporting after the halt. The
    // codes, fabrics and switch state stay in `flash_`.
    void on_halt() override {
        ready_ = false;
        window_.stop();
        commissioning_.stop();
    }

    void describe(Report& report) const override {
        report.add("matter", Report{}
                                 .add("ready", ready_)
                                 .add("on", flash_.on != 0)
                                 .add("startup", kStartupNames[flash_.startup % 4])
                                 .add("fabrics", flash_.fabrics)
                                 .add("window_open", window_.running())
                                 .add("hardware", hardware_)
                                 .add("declaration_size", declaration_size_));
    }

private:
    enum class Fault { None, Silent, Unprovisioned };

    // The backend

    void initialise(Bytes frame) {
        // The name has a field of 20 bytes, 3 to 22, and ends at the first zero or, without one,
        // at the end of the field.
        hardware_.assign(&frame[3], std::find(&frame[3], &frame[23], 0));
        declaration_size_ = frame[536] | frame[537] << 8;
        ready_ = true;
        report(BackendReady);
        report(FabricCountUpdate, flash_.fabrics);
        const uint8_t mode = flash_.startup;
        // Works from the state stored before the restart: with `Toggle`, a switch that was on
        // comes up off. `set_switch` then stores the outcome, so the next start toggles it back.
        set_switch(mode == On || (mode == Toggle && !flash_.on) || (mode == Last && flash_.on));
    }

    void set_switch(bool on) {
        flash_.on = on;
        report(SwitchState, on ? 2 : 1);
    }

    // Clears the fabrics and the startup mode, and abandons a commissioning in progress. The
    // pairing codes and the switch state are kept.
    void factory_reset() {
        window_.stop();
        commissioning_.stop();
        flash_.startup = Off;
        report(FabricCountUpdate, flash_.fabrics = 0);
    }

    void open_window() {
        // Zero in byte 2 says that there are no codes, and the window stays as it was.
        if (fault_ == Fault::Unprovisioned) return report(PairingCodes, false);
        window_.start(kWindowTime);
        // Byte 2 says that the codes are valid. The QR text starts at byte 3 and the manual code
        // at 259; the zeros of the frame end both strings.
        std::array<uint8_t, kFrameSize> frame{PairingCodes, 0, true};
        std::ranges::copy(qr_code(), &frame[3]);
        std::ranges::copy(manual_code(), &frame[259]);
        send(frame);
    }

    void finish_commissioning() {
        // The panel may have chosen "silent" during the second since `commission` started the
        // timer; then no outcome is reported.
        if (fault_ == Fault::Silent) return;
        // A wrong code or a sixth fabric fails but leaves the window open, so another attempt can
        // be made until it runs out.
        if (!code_was_right_ || flash_.fabrics >= kMaxFabrics) {
            return report(CommissionStatus, Failed);
        }
        window_.stop();
        // The new count goes out before the completion, so the receiver has it by the time it
        // learns of the success.
        report(FabricCountUpdate, ++flash_.fabrics);
        report(CommissionStatus, Complete);
    }

    // The simple reports share one layout: type in byte 0, value in byte 2, zeros up to the full
    // frame size.
    void report(Type type, uint8_t value = 0) {
        send(std::array<uint8_t, kFrameSize>{type, 0, value});
    }

    std::string qr_code() const {
        return "MT:" + std::string{flash_.qr_code.begin(), flash_.qr_code.end()};
    }
    std::string manual_code() const {
        return {flash_.manual_code.begin(), flash_.manual_code.end()};
    }

    // The controller

    /// `action` returns why it cannot be done, or null.
    void add_action(const char* path, const char* (SmartHome::*action)(const panel::Request&)) {
        panel::add_route(
            "POST", path, [=, this](const panel::Request& request, panel::Reply reply) {
                const char* refusal = ready_ ? (this->*action)(request) : "Matter is not running";
                if (refusal) return reply(panel::Response::error(409, refusal));
                // The reply waits until a running commissioning has ended, so that the caller can
                // look at the outcome right away: a fresh one takes 1 s + 20 ms. A switch request
                // made meanwhile waits for it too.
                const Time busy = commissioning_.running() ? commissioning_.deadline() - now() : 0;
                panel::reply_after(busy + kSettleTime, std::move(reply));
            });
    }

    const char* commission(const panel::Request& request) {
        const std::string& code = request.text("code");
        if (!window_.running()) return "the commissioning window is closed";
        // Either form of the code will do. The verdict is kept here and used when the timer calls
        // `finish_commissioning`.
        code_was_right_ = code == manual_code() || code == qr_code();
        report(CommissionStatus, Started);
        commissioning_.start(kCommissioningTime);
        return nullptr;
    }

    const char* work_switch(const panel::Request& request) {
        const bool on = request.number("on", 0, 1);
        if (flash_.fabrics == 0) return "the device is not commissioned";
        set_switch(on);
        return nullptr;
    }

    const char* remove_fabric(const panel::Request&) {
        if (flash_.fabrics == 0) return "the device is not commissioned";
        report(FabricCountUpdate, --flash_.fabrics);
        return nullptr;
    }

    PersistentMemory memory_{"matter.bin", sizeof(Flash), provision};
    // Refers into `memory_`, so it must be declared after it: members are initialised in the order
    // of declaration.
    Flash& flash_ = memory_.as<Flash>();
    Fault fault_ = Fault::None;

    bool ready_ = false;
    std::string hardware_;
    unsigned declaration_size_ = 0;
    // Nothing happens when the window runs out; `running()` alone tells whether it is open.
    Timer window_{[] {}};
    Timer commissioning_{[this] { finish_commissioning(); }};
    bool code_was_right_ = false;
};

} // namespace

void add_smart_home(Chip& chip) {
    add<SmartHome>(chip);
}

} // namespace sim::coprocessor
