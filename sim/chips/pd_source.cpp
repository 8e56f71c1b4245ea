/*
 * Plays a USB Power Delivery charger on the other end of the cable: it offers supplies, answers
 * the sink's request and sets VBUS to match. Two timers drive it, one sending and repeating the
 * outgoing message until a GoodCrc arrives, the other running the single planned step. Planning a
 * step replaces the one before, which is how progress cancels a timeout. Plugging, unplugging and
 * hard resets lead back to start_over().
 */
#include "sim/chips/pd_source.h"

#include "sim/chips/usb_cable.h"
#include "sim/core/panel.h"

namespace sim {
namespace {

constexpr uint8_t kGoodCrc = 1, kAccept = 3, kReject = 4, kPsReady = 6;
constexpr uint8_t kSourceCapabilities = 1, kRequest = 2;

// A fixed offer has its voltage in 50 mV units from bit 10 and its current in 10 mA units below:
// here 100 and 300.
constexpr uint32_t k5V3A = 0x0001912C;
constexpr uint32_t k9V2A = 0x0002D0C8;
constexpr uint32_t k3V3To11V3A = 0xC0DC213C;

constexpr unsigned kOffers = 50;
constexpr unsigned kAttempts = 3;
constexpr Time kOfferInterval = 150_ms;
constexpr Time kRetryInterval = 2_ms;
/// Far more than the standard allows, so that a sink which is busy with its card gets by.
constexpr Time kRequestTimeout = 1_s;
constexpr Time kTransitionTime = 30_ms;
constexpr Time kPpsTimeout = 15_s;

Ucpd::Message encode(uint8_t type, uint8_t id, const std::vector<uint32_t>& objects = {}) {
    constexpr uint8_t kDownstreamRevision3 = 0xA0, kSource = 0x01;
    // Two offers under id 0 give the header bytes 0xA1 and 0x21. The objects follow with their
    // lowest byte first.
    Ucpd::Message message{static_cast<uint8_t>(kDownstreamRevision3 | type),
                          static_cast<uint8_t>(kSource | id << 1 | objects.size() << 4)};
    for (const uint32_t object : objects) {
        for (int shift = 0; shift < 32; shift += 8) {
            message.push_back(static_cast<uint8_t>(object >> shift));
        }
    }
    return message;
}

} // namespace

PdSource::PdSource(Ucpd& port) : port_{port} {
    port_.connect(
        {[this](const Ucpd::Message& message) { on_message(message); }, [this] { start_over(); }});
    usb_cable::on_change([this](bool) { start_over(); });
    panel::add_choice("pd_source", {"fixed", "pps", "plain", "resetting"}, [this](size_t choice) {
        // The choice is cast by its position, so the names must stay in the order of Kind.
        kind_ = static_cast<Kind>(choice);
        hard_reset();
    });
    start_over();
}

void PdSource::describe(Report& report) const {
    report.add("pd_source", Report{}.add("contracts", contracts_).add("hard_resets", hard_resets_));
}

void PdSource::start_over() {
    tx_timer_.stop();
    step_timer_.stop();
    // Forgotten, so that a late GoodCrc cannot continue the old exchange.
    on_acknowledged_ = {};
    message_id_ = 0;
    if (!usb_cable::plugged()) return port_.set_cc({});

    port_.set_cc({.cc1 = static_cast<uint8_t>(kind_ == Kind::Plain ? 2 : 3)});
    usb_cable::set_vbus_mv(5000);
    offers_left_ = kind_ == Kind::Plain ? 0 : kOffers;
    plan(kOfferInterval, [this] { offer(); });
}

void PdSource::hard_reset() {
    ++hard_resets_;
    port_.receive_hard_reset();
    start_over();
}

void PdSource::offer() {
    if (offers_left_ == 0) return;
    --offers_left_;
    // The next offer is planned before this one goes out. Only an acknowledgement replaces it,
    // with the wait for a request.
    plan(kOfferInterval, [this] { offer(); });
    send(kSourceCapabilities, {k5V3A, kind_ == Kind::Programmable ? k3V3To11V3A : k9V2A},
         [this] { plan(kRequestTimeout, [this] { hard_reset(); }); });
}

void PdSource::on_message(const Ucpd::Message& message) {
    const uint8_t type = message[0] & 0x1F, id = message[1] >> 1 & 7, objects = message[1] >> 4 & 7;
    if (kind_ == Kind::Plain || message.size() != 2U + 4 * objects) return;

    if (objects == 0 && type == kGoodCrc) {
        if (id != message_id_ || !on_acknowledged_) return;
        tx_timer_.stop();
        message_id_ = (message_id_ + 1) % 8;
        // Emptied before the call, so that a send() from within can store its own continuation.
        return std::exchange(on_acknowledged_, {})();
    }
    after(Ucpd::duration(2), [this, id] { port_.receive(encode(kGoodCrc, id)); });
    if (objects == 1 && type == kRequest) {
        // The top byte is widened first, as shifting it by 24 as an int could reach the sign bit.
        const uint32_t request =
            message[2] | message[3] << 8 | message[4] << 16 | uint32_t{message[5]} << 24;
        // Replaces the request timeout, or the expiry of a programmable contract, and leaves time
        // for the GoodCrc.
        plan(1_ms, [=, this] { on_request(request); });
    }
}

void PdSource::on_request(uint32_t request) {
    if (kind_ == Kind::Resetting) return hard_reset();
    const std::optional<Contract> contract = judge(request);
    if (!contract) return send(kReject, {}, [] {});

    // Covers an Accept that is never acknowledged; the acknowledgement replaces this with the
    // voltage change.
    plan(kRequestTimeout, [this] { hard_reset(); });
    send(kAccept, {}, [=, this] {
        plan(kTransitionTime, [=, this] {
            usb_cable::set_vbus_mv(contract->millivolts);
            ++contracts_;
            send(kPsReady, {}, [] {});
            // The sink has to repeat its request within this time to keep a programmable voltage.
            if (contract->expires) plan(kPpsTimeout, [this] { hard_reset(); });
        });
    });
}

std::optional<PdSource::Contract> PdSource::judge(uint32_t request) const {
    const uint32_t position = request >> 28;
    if (position == 2 && kind_ == Kind::Programmable) {
        // For 5 V at 2 A the fields hold 250 and 40. The limits below match k3V3To11V3A and must
        // change with it.
        const uint32_t millivolts = (request >> 9 & 0xFFF) * 20, milliamps = (request & 0x7F) * 50;
        if (millivolts >= 3300 && millivolts <= 11'000 && milliamps <= 3000) {
            return {{millivolts, true}};
        }
        return {};
    }
    const uint32_t milliamps = (request >> 10 & 0x3FF) * 10;
    if (position == 1 && milliamps <= 3000) return {{5000, false}};
    if (position == 2 && milliamps <= 2000) return {{9000, false}};
    return {};
}

void PdSource::send(uint8_t type, const std::vector<uint32_t>& objects,
                    std::function<void()> on_acknowledged) {
    // Kept for the repeats, which must carry the same id.
    outgoing_ = encode(type, message_id_, objects);
    attempts_left_ = kAttempts;
    on_acknowledged_ = std::move(on_acknowledged);
    tx_timer_.start(Ucpd::duration(outgoing_.size()));
}

void PdSource::transmit() {
    // Three attempts in all. The repeat is set before delivery, so that a GoodCrc arriving during
    // receive() can still stop it.
    if (--attempts_left_ > 0) tx_timer_.start(kRetryInterval);
    port_.receive(outgoing_);
}

void PdSource::plan(Time delay, std::function<void()> step) {
    step_ = std::move(step);
    step_timer_.start(delay);
}

} // namespace sim
