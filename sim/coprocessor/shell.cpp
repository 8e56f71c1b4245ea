/// Channel 4: the chip's own small command line.
#include <string>

#include "sim/coprocessor/channels.h"
#include "sim/coprocessor/identity.h"

namespace sim::coprocessor {
namespace {

constexpr char kPrompt[] = "917>: ";

// Keys arrive in data frames, `type_key` edits the line, and a carriage return hands it to `run`.
// All of them append to `output_`, which `flush` cuts into frames once the incoming frame has been
// worked through.
class Shell : public Channel {
public:
    explicit Shell(Chip& chip) : Channel{chip, 4} {}

    void on_frame(Bytes frame) override {
        // The first byte holds the type in its upper two bits and the count of the bytes after it
        // in the lower six. A frame whose size disagrees is dropped.
        if (frame.empty() || frame.size() != 1U + (frame[0] & kLengthMask)) return;
        const uint8_t type = frame[0] & ~kLengthMask;
        if (type == kSpawn) {
            in_session_ = true;
            line_.clear();
            // Assigning, rather than appending, discards anything left from an earlier session.
            output_ = std::string{"Co-processor command line. Try `help`.\r\n"} + kPrompt;
        } else if (type == kDisconnect) {
            in_session_ = false;
        } else if (type == kData) {
            for (const uint8_t key : frame.subspan(1)) {
                // Tested for every key, because an `exit` in the middle of a frame ends the
                // session and the keys after it must be ignored.
                if (in_session_) type_key(static_cast<char>(key));
            }
        }
        flush();
    }

    /// Tells a session that was open over a restart that it is gone.
    void on_open() override {
        if (std::exchange(was_cut_off_, false)) send({&kDisconnect, 1});
    }

    // `|=` keeps the mark if a second halt comes before the channel has opened again, when
    // `in_session_` is already false.
    void on_halt() override { was_cut_off_ |= std::exchange(in_session_, false); }
    void describe(Report& report) const override { report.add("coprocessor_shell", in_session_); }

private:
    static constexpr uint8_t kSpawn = 0x00, kDisconnect = 0x40, kData = 0x80, kLengthMask = 0x3F;

    void type_key(char key) {
        if (key == '\r') {
            output_ += "\r\n";
            // The line is emptied before it runs, so the next key starts a new one.
            run(std::exchange(line_, {}));
        } else if ((key == '\b' || key == '\x7F') && !line_.empty()) {
            // With an empty line a backspace or delete falls through to the test for printable
            // characters, fails it and is ignored. The prompt can't be erased.
            line_.pop_back();
            output_ += "\b \b";
        } else if (key >= ' ' && key <= '~') {
            line_ += key;
            output_ += key;
        }
    }

    void run(const std::string& line) {
        if (line == "exit") {
            output_ += "Bye\r\n";
            // The farewell has to go out before the disconnect frame; the flush in `on_frame`
            // would come after it.
            flush();
            in_session_ = false;
            return send({&kDisconnect, 1});
        }
        output_ += answer(line) + kPrompt;
    }

    std::string answer(const std::string& line) const {
        if (line.empty()) return {};
        if (line == "help") return "Commands: echo <text>, exit, help, info, uptime\r\n";
        if (line == "uptime") return std::to_string(chip_.uptime() / 1_s) + " s\r\n";
        if (line.starts_with("echo ")) return line.substr(5) + "\r\n";
        if (line != "info") return "Unknown command: " + line + "\r\n";
        std::string text;
        for (const auto& [key, value] : get<Identity>().records) {
            text += key + ": " + value + "\r\n";
        }
        return text;
    }

    void flush() {
        // Six bits of length allow 63 bytes a frame, so 130 characters leave as 63, 63 and 4.
        for (size_t at = 0; at < output_.size(); at += kLengthMask) {
            const std::string piece = output_.substr(at, kLengthMask);
            std::vector<uint8_t> frame(piece.begin(), piece.end());
            frame.insert(frame.begin(), static_cast<uint8_t>(kData | piece.size()));
            send(frame);
        }
        output_.clear();
    }

    bool in_session_ = false;
    bool was_cut_off_ = false;
    std::string line_;
    std::string output_;
};

} // namespace

void add_shell(Chip& chip) {
    add<Shell>(chip);
}

} // namespace sim::coprocessor
