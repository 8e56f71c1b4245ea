/// Channel 7: the device's certificates, and signatures by its key.
#include <algorithm>
#include <optional>

#include "sim/coprocessor/channels.h"
#include "sim/coprocessor/device_key.h"
#include "sim/core/options.h"
#include "sim/core/panel.h"

namespace sim::coprocessor {
namespace {

constexpr size_t kRequestSize = 812, kResponseSize = 808;
constexpr size_t kMessageSize = 800, kCertificateSize = 800, kSignatureSize = 80;
constexpr Time kWorkTime = 20_ms, kSlowWorkTime = 1500_ms;

enum Type : uint8_t { GetCertificate, SignMessage };
enum KeyId : uint8_t { Intermediate, Device };
constexpr uint8_t kStatusInternalError = 2;

// Answers requests of a fixed size: type in byte 0, two bytes to echo at 2, key number at 4,
// message from 8 and its length at 808.
class Signer : public Channel {
public:
    explicit Signer(Chip& chip) : Channel{chip, 7} {
        // Most unit tests never ask, and need not pay for making a key.
        if (options().attached) key_.emplace();
        panel::add_choice("signer", {"ok", "refusing", "slow"},
                          [this](size_t choice) { fault_ = static_cast<Fault>(choice); });
    }

    void on_frame(Bytes request) override {
        if (request.size() != kRequestSize) return chip_.log("Bad signing request");
        // The answer is worked out at once, with the fault chosen at that moment; just the sending
        // waits. The captured `life` drops the answer if the chip has halted in between.
        after(fault_ == Fault::Slow ? kSlowWorkTime : kWorkTime,
              [this, life = life_, response = answer(request)] {
                  if (life == life_) send(response);
              });
    }

    void on_halt() override { ++life_; }
    void describe(Report& report) const override { report.add("signatures", signatures_); }

private:
    enum class Fault { None, Refusing, Slow };

    wire::Bytes answer(Bytes request) {
        const wire::Bytes result = fault_ == Fault::Refusing ? wire::Bytes{} : perform(request);
        // The room for the result depends on the type, and with it the place of the length behind
        // it: byte 84 for a signature, 804 for a certificate.
        const size_t room = request[0] == SignMessage ? kSignatureSize : kCertificateSize;
        wire::Bytes response{request[0], 0, request[2], request[3]};
        // An empty result stands for refusal or failure. The response then carries the status, and
        // the rest stays zero.
        if (result.empty() || result.size() > room) {
            response[1] = kStatusInternalError;
        } else {
            wire::put(response, result);
            response.resize(4 + room);
            wire::put_le16(response, result.size());
        }
        // Brings each kind of response to the same size: 4 + 80 + 2 = 86 bytes for a signature and
        // 4 + 800 + 2 = 806 for a certificate both become 808.
        response.resize(kResponseSize);
        return response;
    }

    /// Empty for a request that cannot be met.
    wire::Bytes perform(Bytes request) {
        // Makes the key on first use if the constructor did not.
        if (!key_) key_.emplace();
        const uint8_t type = request[0], key_id = request[4];
        if (type == GetCertificate && key_id == Device) return key_->device_certificate;
        if (type == GetCertificate && key_id == Intermediate) return key_->intermediate_certificate;

        const size_t size = wire::le16(request, 808) | size_t{wire::le16(request, 810)} << 16;
        // The limit of 800 also keeps the message inside the request, since 8 + 800 = 808 is where
        // the length field begins.
        if (type != SignMessage || key_id != Device || size == 0 || size > kMessageSize) return {};
        ++signatures_;
        return key_->sign(request.subspan(8, size));
    }

    std::optional<DeviceKey> key_;
    Fault fault_ = Fault::None;
    unsigned life_ = 0; ///< Counts halts, which lose the work in progress.
    unsigned signatures_ = 0;
};

} // namespace

void add_signer(Chip& chip) {
    add<Signer>(chip);
}

} // namespace sim::coprocessor
