/// The boot loader on USART2: a text menu, and Kermit for the images. These are kept in the state
/// folder and not run, but the chip reports the version of the radio stack that it was given.
#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>

#include "sim/coprocessor/channels.h"
#include "sim/coprocessor/identity.h"
#include "sim/coprocessor/kermit_receiver.h"
#include "sim/core/panel.h"
#include "sim/core/state_folder.h"
#include "sim/mcu/usart.h"

namespace sim::coprocessor {
namespace {

/// Between two texts, so that a host that looks for one prompt at a time sees each.
constexpr Time kPause = 100_ms;
/// Longer than the host tolerates silence elsewhere.
constexpr Time kInstallTime = 4_s;
// publish_version() reads offsets up to 47, so an image shorter than this is neither installed nor
// read for a version.
constexpr size_t kImageHeaderSize = 64;

/// By menu key, from '0'.
constexpr std::array<uint32_t, 6> kBaudRates{9600, 38400, 230400, 460800, 921600, 115200};

// `key` picks the image in the menu, and `slot` is the one answer taken at the slot prompt; other
// bytes there are ignored.
struct ImageKind {
    char key;
    char slot;
    const char* slot_prompt;
    const char* send_prompt;
    const char* state_file;
};

constexpr ImageKind kRadioStack{'B', '0', "\r\nEnter Wireless Image No(0-f)",
                                "\r\nSend NWP firmware(*.rps) ", "coprocessor-radio.rps"};
constexpr ImageKind kApplication{'4', '1', "\r\nEnter M4 Image No(1-f)",
                                 "\r\nSend MCU firmware(*.rps)", "coprocessor-application.rps"};

// A state machine driven by received bytes: `phase_` says what the next byte means, and answers go
// through a queue of timed texts. The chip starts and ends it through restart(). A baud rate
// change and a failed or finished installation lead back to the command menu; a refused rate ends
// in `Off`, where bytes are ignored until the next restart.
class BootLoader : public Part {
public:
    BootLoader(Chip& chip, Identity& identity) : identity_{identity} {
        chip.on_boot_loader([this](bool running) { restart(running); });
        line_.on_receive([this](Bytes bytes) {
            for (const uint8_t byte : bytes) receive(static_cast<char>(byte));
        });
        // The position in the list is cast to `Fault`, so both must keep the same order.
        panel::add_choice("boot_loader", {"ok", "nak", "bad_check", "silent", "reject", "nameless"},
                          [this](size_t choice) { fault_ = static_cast<Fault>(choice); });
        panel::add_switch("boot_loader_max_baud", 9600, 921600,
                          [this](int64_t rate) { max_baud_rate_ = rate; });
        // An image stored by an earlier run counts as installed from the start.
        publish_version();
    }

    void describe(Report& report) const override {
        report.add("boot_loader",
                   Report{}.add("baud_rate", baud_rate_).add("transfers", transfers_));
    }

private:
    /// What the next byte is taken for.
    enum class Phase { Off, Wake, Leader, Command, BaudRate, NewLeader, Slot, Transfer, Install };
    /// The first three strike every third packet.
    enum class Fault { None, Nak, BadCheck, Silent, Reject, Nameless };

    struct Text {
        Time delay;
        std::string content;
    };

    // Queued texts and a running installation are dropped, so nothing from before the reset is
    // sent or stored afterwards. The line goes back to 115200 whatever rate was chosen before,
    // while `fault_` and `max_baud_rate_` stay as the panel set them.
    void restart(bool running) {
        phase_ = running ? Phase::Wake : Phase::Off;
        texts_.clear();
        pause_.stop();
        install_.stop();
        if (running) line_.set_peer_baud_rate(115200);
    }

    void receive(char byte) {
        switch (phase_) {
        // Any byte will do here; its value is not looked at.
        case Phase::Wake: return prompt("Enter 'U'", Phase::Leader);
        case Phase::Leader: return byte == 'U' ? greet() : void();
        case Phase::Command: return run_command(byte);
        case Phase::BaudRate: return change_baud_rate(byte);
        case Phase::NewLeader: return byte == 'U' ? confirm_baud_rate() : void();
        case Phase::Slot: return byte == image_->slot ? await_image() : void();
        case Phase::Transfer: return transfer(byte);
        case Phase::Off:
        case Phase::Install: return;
        }
    }

    void greet() {
        if (fault_ != Fault::Nameless) say("\r\nBootLoader Version 1.1\r\n");
        prompt("\r\n4 Write application image\r\nB Write radio image\r\n"
               "b Change UART Baud Rate\r\n",
               Phase::Command);
    }

    void run_command(char key) {
        if (key == 'b') {
            std::string menu;
            // Counts the keys up beside the rates, from "0 9600" to "5 115200".
            for (char choice = '0'; const uint32_t rate : kBaudRates) {
                menu += std::string{choice++, ' '} + std::to_string(rate) + "\r\n";
            }
            prompt(menu, Phase::BaudRate);
        } else if (key == kRadioStack.key || key == kApplication.key) {
            image_ = key == kRadioStack.key ? &kRadioStack : &kApplication;
            prompt(image_->slot_prompt, Phase::Slot);
        }
    }

    void change_baud_rate(char key) {
        // A key below '0' gives a negative number that wraps to a huge one, so the single
        // comparison rejects both sides: '/' and '6' are ignored, '5' gives 115200.
        const auto choice = static_cast<size_t>(key - '0');
        if (choice >= kBaudRates.size()) return;
        baud_rate_ = kBaudRates[choice];
        // The line changes at once and without a text; the host hears back only after its 'U' in
        // the `NewLeader` phase.
        line_.set_peer_baud_rate(baud_rate_);
        phase_ = Phase::NewLeader;
    }

    void confirm_baud_rate() {
        say("U", 1_ms);
        // With the limit at 460800, key '4' (921600) is still echoed with "U" but then refused,
        // and the loader stays deaf until it is restarted.
        if (baud_rate_ > max_baud_rate_) return prompt("\r\nBaud Rate refused", Phase::Off);
        say("\r\nBaud Rate was updated successfully!");
        prompt("\r\nEnter Next Command", Phase::Command);
    }

    void await_image() {
        // A fresh receiver for each image, so the count of packets that places the faults also
        // starts anew.
        kermit_ = {};
        ++transfers_;
        prompt(image_->send_prompt, Phase::Transfer);
    }

    void transfer(char byte) {
        // Faults strike while the count is 2, 5, 8 and so on. It is read before take() gets the
        // byte. `Reject` and `Nameless` pass through here without effect.
        const Fault fault = kermit_.packets() % 3 == 2 ? fault_ : Fault::None;
        const auto answer = kermit_.take(byte, fault == Fault::Nak);
        if (!answer || fault == Fault::Silent) return;

        const std::string packet = answer->encode();
        if (fault == Fault::BadCheck) {
            std::string damaged = packet;
            // Flips the lowest bit of the last character but one, which keeps the length. The
            // intact packet follows after `kPause`.
            damaged[damaged.size() - 2] ^= 1;
            say(damaged, 1_ms);
        }
        say(packet, fault == Fault::BadCheck ? kPause : 1_ms);
        if (kermit_.done()) {
            // Bytes are ignored from here until install() has run, while the last answer still
            // goes out through its own timer.
            phase_ = Phase::Install;
            install_.start(kInstallTime);
        }
    }

    // On failure the image stored before stays in place, and so does the reported version.
    void install() {
        if (fault_ == Fault::Reject || kermit_.file().size() < kImageHeaderSize) {
            return prompt("\r\nUpgradation Failed\r\n", Phase::Command);
        }
        write_state_file(image_->state_file, std::as_bytes(std::span{kermit_.file()}));
        publish_version();
        prompt("\r\nUpgradation Successful\r\n", Phase::Command);
    }

    void publish_version() {
        // A missing file reads as empty and is caught by the size check, which leaves the identity
        // record alone.
        const std::string image = read_state_file(kRadioStack.state_file).value_or("");
        if (image.size() < kImageHeaderSize) return;
        // Where `char` is signed, a byte of 0xff would print as ffffffff without this cast. The
        // longest text is 28 characters, which fits the buffer with its terminator.
        const auto at = [&](size_t offset) { return static_cast<uint8_t>(image[offset]); };
        char text[32];
        std::snprintf(text, sizeof text, "%x%x.%d.%d.%d.%d.%d.%d", at(47), at(46), at(15), at(14),
                      at(13), at(44), at(45), at(12));
        identity_.records["sl_nwp_firmware"] = text;
    }

    // The phase changes at once, though the text may still be waiting in the queue, so a byte that
    // comes early is already taken as the answer.
    void prompt(std::string text, Phase next) {
        say(std::move(text));
        phase_ = next;
    }

    // `delay` is the silence before this text, counted from the text ahead of it or, with an empty
    // queue, from now.
    void say(std::string text, Time delay = kPause) {
        texts_.push_back({delay, std::move(text)});
        if (!pause_.running()) pause_.start(delay);
    }

    void say_next() {
        const std::string& text = texts_.front().content;
        // `text` refers into the queue, so it must be sent before pop_front() destroys it.
        line_.send({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        texts_.pop_front();
        if (!texts_.empty()) pause_.start(texts_.front().delay);
    }

    Identity& identity_;
    // Shared with the chip's log, which is silent unless the chip is in its `Running` phase, so
    // the two do not mix.
    SerialLine& line_ = serial_line(platform::usart::Instance::Usart2);
    Timer pause_{[this] { say_next(); }};
    Timer install_{[this] { install(); }};
    std::deque<Text> texts_;
    KermitReceiver kermit_;

    Phase phase_ = Phase::Off;
    Fault fault_ = Fault::None;
    // Set by run_command() before any phase that reads it can be reached.
    const ImageKind* image_ = nullptr;
    int64_t max_baud_rate_ = 921600;
    uint32_t baud_rate_ = 0; ///< The last one asked for.
    unsigned transfers_ = 0;
};

} // namespace

void add_boot_loader(Chip& chip) {
    add<BootLoader>(chip, get<Identity>());
}

} // namespace sim::coprocessor
