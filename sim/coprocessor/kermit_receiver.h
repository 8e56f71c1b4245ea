/// The receiving end of a Kermit transfer: long packets in, short ones out, check type 1.
#pragma once

#include <optional>
#include <string>

namespace sim::coprocessor {

class KermitReceiver {
public:
    struct Answer {
        char type; ///< 'Y' or 'N'.
        int sequence;
        std::string data = {};

        std::string encode() const;
    };

    /// Answers each complete packet. With `refuse` that is taken for damaged.
    std::optional<Answer> take(char byte, bool refuse);

    /// Packets answered so far.
    unsigned packets() const { return packets_; }
    /// The sender has ended the file and the session.
    bool done() const { return expected_ == Expected::Nothing; }
    const std::string& file() const { return file_; }

private:
    enum class Expected { Init, FileName, Data, Break, Nothing };

    /// The data field, if lengths and checks are right.
    std::optional<std::string> unpack() const;
    bool accept(char type, const std::string& data);

    Expected expected_ = Expected::Init;
    std::string packet_; ///< From the length field on.
    std::string file_;
    int sequence_ = 0;
    unsigned packets_ = 0;
};

} // namespace sim::coprocessor
