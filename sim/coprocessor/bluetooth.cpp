/// Channel 5: the BLE radio with its GATT database, and a central that the panel port works.
///
/// There is no BLE stack here: a value takes one connection interval, and pairing always succeeds.
#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string>

#include "sim/coprocessor/channels.h"
#include "sim/core/panel.h"
#include "sim/core/state_folder.h"

namespace sim::coprocessor {
namespace {

using Value = std::vector<uint8_t>;

constexpr Time kConnectionInterval = 15_ms;
constexpr Time kWriteTimeout = 5_s;
/// For a report to cross the link and reach its subscribers.
constexpr Time kSettleTime = 20_ms;
// Result, command, service and a zero byte, a four-byte frame number, source and type, and a
// four-byte data size: 4 + 4 + 2 + 4 = 14. The source is therefore byte 8.
constexpr size_t kHeaderSize = 14;
// A two-byte index, a two-byte value size, the type and a four-byte sequence number.
constexpr size_t kRecordHeaderSize = 9;
constexpr size_t kMaxValueSize = 237;
constexpr size_t kMaxNotifications = 8192;
// Seventeen characters and a terminating zero.
constexpr size_t kAddressSize = 18;
constexpr char kDefaultAddress[] = "02:00:00:00:00:01";

enum Source : uint8_t { System = 1, Service };
enum Type : uint8_t { Request = 1, Response };
enum Command : uint8_t { Init = 1, Enable = 3, Disable, GetStatus, SetStatus, ForgetPairing };
constexpr uint8_t kUpdate = 4;
enum Status : uint8_t { Off = 0, Ready = 2, Advertising, Connectable, Connected };
// Indexed by Status, so the order must match; the empty name fills 1, which no Status uses.
constexpr const char* kStatusNames[] = {"reset",       "",         "ready", "advertising",
                                        "connectable", "connected"};

// Service and index identify a value in frames, the name identifies it in panel calls.
struct Attribute {
    const char* name;
    uint8_t service;
    uint8_t index;
    bool writable = false;
    Value value = {};
    uint32_t sequence = 0;
};

// Least significant byte first: 34 12 reads as 0x1234. No bytes read as 0.
uint32_t read_number(Bytes bytes) {
    uint32_t number = 0;
    for (size_t i = bytes.size(); i-- > 0;) number = number << 8 | bytes[i];
    return number;
}

void append_number(Value& out, size_t number, size_t size) {
    for (; size > 0; --size, number >>= 8) out.push_back(static_cast<uint8_t>(number));
}

std::string to_hex(const Value& value) {
    std::string text;
    for (const uint8_t byte : value) {
        for (const int digit : {byte >> 4, byte & 15}) text += "0123456789abcdef"[digit];
    }
    return text;
}

// Values cross in two directions. One from the firmware is stored by take_records(), waits in
// unconfirmed_ for the interval timer, and is then passed to the central and confirmed by
// confirm_values(). One from the central goes out through write_values(), and
// await_acknowledgement() polls the flags that take_records() sets when the firmware answers.
class Bluetooth : public Channel {
public:
    explicit Bluetooth(Chip& chip) : Channel{chip, 5} {
        add_route("POST", "/ble/connect", &Bluetooth::connect, false);
        add_route("POST", "/ble/disconnect", &Bluetooth::disconnect);
        add_route("GET", "/ble/read", &Bluetooth::read);
        add_route("POST", "/ble/write", &Bluetooth::write);
        // Works without a connection, so that notifications can still be collected after the
        // central has gone.
        add_route("POST", "/ble/receive", &Bluetooth::receive, false);
        panel::add_choice("ble", {"ok", "stalled", "failing", "silent"}, [this](size_t choice) {
            // The names above must stay in the order of Fault.
            fault_ = static_cast<Fault>(choice);
            // Values held back by a stall have no timer running, so the change of fault has to
            // release them.
            if (!interval_.running()) confirm_values();
        });
    }

    void on_frame(Bytes frame) override {
        if (frame.size() < kHeaderSize || fault_ == Fault::Silent) return;
        if (frame[8] == System) return run_command(frame[1]);
        take_records(frame[0] != 0, frame[1], frame[2], frame.subspan(kHeaderSize));
    }

    void on_halt() override {
        // The bond survives a halt because it lies in persistent memory. An unanswered write ends
        // at its next poll, which finds the connection gone.
        initialised_ = enabled_ = connected_ = false;
        unconfirmed_.clear();
        interval_.stop();
        for (Attribute& attribute : attributes_) attribute.sequence = 0;
    }

    void describe(Report& report) const override {
        report.add("ble", Report{}.add("status", kStatusNames[status()]).add("paired", paired()));
    }

private:
    enum class Fault { None, Stalled, Failing, Silent };
    using Address = std::array<char, kAddressSize>;

    // The radio

    std::string paired() const { return {bond_.begin(), std::ranges::find(bond_, '\0')}; }

    // Enabled without a central, the radio is Advertising while no bond exists and Connectable
    // once one does.
    Status status() const {
        if (!enabled_) return initialised_ ? Ready : Off;
        return connected_ ? Connected : paired().empty() ? Advertising : Connectable;
    }

    Value state() const {
        // One status byte and the 18 bytes of the address, which stay zero unless a central is
        // connected.
        Value state(1 + kAddressSize);
        state[0] = status();
        if (connected_) std::ranges::copy(bond_, &state[1]);
        return state;
    }

    void run_command(uint8_t command) {
        // Before initialisation only Init succeeds. A refused command changes nothing but is still
        // answered, with a false result.
        const bool works = fault_ != Fault::Failing && (initialised_ || command == Init);
        if (works) {
            initialised_ = true;
            if (command == Enable || command == Disable) enabled_ = command == Enable;
            if (command == Disable || command == ForgetPairing) drop_connection();
            if (command == ForgetPairing) bond_ = {};
        }
        const Value data = command == GetStatus ? state()
                           : command == Enable  ? Value{status()}
                                                : Value{};
        transmit(System, Response, command, 0, data, works);
        // Forgetting also ends the connection and clears the address, so the new state follows the
        // response.
        if (works && command == ForgetPairing) report_status();
    }

    void report_status() { transmit(System, Request, SetStatus, 0, state()); }

    // Without a central nothing has to wait for one, so the timer is started with no delay to
    // confirm the values still held, even during a stall.
    void drop_connection() {
        connected_ = false;
        interval_.start(0);
    }

    void transmit(Source source, Type type, uint8_t command, uint8_t service, const Value& data,
                  bool result = true) {
        Value frame{result, command, service, 0};
        // Only Service frames are numbered; System frames carry 0 and do not use up a number.
        append_number(frame, source == Service ? frames_sent_++ : 0, 4);
        frame.insert(frame.end(), {source, type});
        append_number(frame, data.size(), 4);
        frame.insert(frame.end(), data.begin(), data.end());
        send(frame);
    }

    // The database

    /// A Response in a frame whose result is false refuses the value, as an error response would.
    void take_records(bool result, uint8_t command, uint8_t service, Bytes data) {
        std::vector<Attribute*> changed;
        // Starts behind the four-byte record count, which is not used: the loop goes by the sizes
        // in the records.
        for (size_t at = 4; at + kRecordHeaderSize <= data.size();) {
            const Bytes header = data.subspan(at, kRecordHeaderSize);
            const size_t size = read_number(header.subspan(2, 2));
            const auto attribute = std::ranges::find_if(attributes_, [&](const Attribute& each) {
                return each.service == service && each.index == read_number(header.first(2));
            });
            // Moved past the whole record first, so that one comparison shows whether the value
            // fits; it then begins at `at - size`.
            at += kRecordHeaderSize + size;
            // An unknown value or one cut short ends the frame. Values stored from earlier records
            // stay, but none of them is confirmed.
            if (attribute == attributes_.end() || at > data.size()) return;
            // A Request brings a new value from the firmware; the other branch is its answer to a
            // value that the central wrote.
            if (header[4] == Request) {
                attribute->value.assign(data.begin() + (at - size), data.begin() + at);
                changed.push_back(&*attribute);
            } else {
                ++attribute->sequence;
                write_is_pending_ = false;
                write_is_refused_ = !result;
            }
        }
        // The initial values are confirmed at once and in one frame, without the central hearing
        // of them.
        if (command == Init) return send_records(Init, Response, changed);
        unconfirmed_.insert(unconfirmed_.end(), changed.begin(), changed.end());
        // A running timer is left alone, so that a steady stream of values cannot keep putting off
        // the confirmation.
        if (!interval_.running()) interval_.start(kConnectionInterval);
    }

    /// Without a central, a value is only stored.
    void confirm_values() {
        // The list is kept, to be confirmed when the fault changes or the connection ends.
        if (connected_ && fault_ == Fault::Stalled) return;
        // Emptied before the loop, so that the list is not changed while it is being walked.
        for (Attribute* attribute : std::exchange(unconfirmed_, {})) {
            if (connected_) notify(*attribute);
            send_records(kUpdate, Response, {attribute});
        }
    }

    // The frame has room for one service, taken from the first attribute, so all of them must
    // belong to the same one.
    void send_records(uint8_t command, Type type, const std::vector<Attribute*>& attributes) {
        if (attributes.empty()) return;
        Value data;
        append_number(data, attributes.size(), 4);
        for (Attribute* attribute : attributes) {
            const Value value = type == Request ? attribute->value : Value{};
            append_number(data, attribute->index, 2);
            append_number(data, value.size(), 2);
            data.push_back(type);
            // A Response uses up a sequence number at once. A Request leaves the count alone until
            // the firmware's answer raises it in take_records().
            append_number(data, type == Request ? attribute->sequence : attribute->sequence++, 4);
            data.insert(data.end(), value.begin(), value.end());
        }
        transmit(Service, type, command, attributes[0]->service, data);
    }

    // The central

    using Handler = void (Bluetooth::*)(const panel::Request&, const panel::Reply&);

    void add_route(const char* method, const char* path, Handler handler,
                   bool needs_connection = true) {
        panel::add_route(method, path,
                         [=, this](const panel::Request& request, panel::Reply reply) {
                             if (needs_connection && !connected_) {
                                 return refuse(reply, "not connected");
                             }
                             (this->*handler)(request, reply);
                         });
    }

    static void refuse(const panel::Reply& reply, const char* reason) {
        reply(panel::Response::error(409, reason));
    }

    Attribute& attribute_named_in(const panel::Request& request) {
        // Built in the order of attributes_, so that the index of the chosen name is also the
        // index of the attribute.
        std::vector<std::string> names;
        for (const Attribute& attribute : attributes_) names.emplace_back(attribute.name);
        return attributes_[request.choice("name", names)];
    }

    void connect(const panel::Request& request, const panel::Reply& reply) {
        const std::string address =
            request.has("address") ? request.text("address") : kDefaultAddress;
        // The exact length keeps the copy below inside bond_ and leaves the terminating zero
        // alone.
        if (address.size() != kAddressSize - 1) throw std::invalid_argument{"bad address"};
        if (!enabled_ || connected_) return refuse(reply, "the device is not advertising");
        if (!paired().empty() && paired() != address) {
            return refuse(reply, "the device is paired with another central");
        }
        // Writes straight into persistent memory, so from here on only this address may connect,
        // until the firmware forgets the pairing.
        std::ranges::copy(address, bond_.begin());
        connected_ = true;
        notifications_.clear();
        report_status();
        panel::reply_after(kSettleTime, reply);
    }

    void disconnect(const panel::Request&, const panel::Reply& reply) {
        drop_connection();
        report_status();
        panel::reply_after(kSettleTime, reply);
    }

    void read(const panel::Request& request, const panel::Reply& reply) {
        // Answers with the stored value; the firmware is not asked.
        const Value& value = attribute_named_in(request).value;
        reply({.content_type = "application/octet-stream", .body = {value.begin(), value.end()}});
    }

    void write(const panel::Request& request, const panel::Reply& reply) {
        Attribute& attribute = attribute_named_in(request);
        if (!attribute.writable) return refuse(reply, "not writable");
        // The body is shared because the callbacks go on using it after the request has been
        // handled.
        write_values(attribute, std::make_shared<std::string>(request.body), reply);
    }

    /// A long body goes out in several values, each when the firmware has acknowledged the last.
    void write_values(Attribute& attribute, std::shared_ptr<std::string> rest, panel::Reply reply) {
        // A body of 500 bytes goes out as 237, 237 and 26. An empty body still sends one empty
        // value.
        const size_t size = std::min(rest->size(), kMaxValueSize);
        attribute.value.assign(rest->data(), rest->data() + size);
        rest->erase(0, size);
        // Both flags are set before the frame is sent, so that they cannot wipe out its answer.
        write_is_pending_ = true;
        write_is_refused_ = false;
        send_records(kUpdate, Request, {&attribute});
        await_acknowledgement(now() + kWriteTimeout,
                              [=, this, &attribute](panel::Response outcome) {
                                  // Ends at the first failure, or with the outcome of the last
                                  // value.
                                  if (outcome.status != 200 || rest->empty()) return reply(outcome);
                                  write_values(attribute, rest, reply);
                              });
    }

    void await_acknowledgement(Time deadline, panel::Reply reply) {
        panel::reply_after(kConnectionInterval, [=, this](panel::Response time) {
            // Tested first, because a refusal clears the pending flag too and would otherwise pass
            // for success.
            if (write_is_refused_) return refuse(reply, "refused by the device");
            if (!write_is_pending_) return reply(time);
            // Comes after the test for an answer, so a value acknowledged just before a disconnect
            // still counts as written.
            if (!connected_ || now() >= deadline) return refuse(reply, "not acknowledged");
            await_acknowledgement(deadline, reply);
        });
    }

    void notify(const Attribute& attribute) {
        // Drops the oldest when 8192 are waiting, so a central that never collects them costs
        // bounded memory.
        if (notifications_.size() == kMaxNotifications) notifications_.pop_front();
        notifications_.push_back(Report{}
                                     .add("name", attribute.name)
                                     .add("value", to_hex(attribute.value))
                                     .add("time_ms", now() / 1_ms));
    }

    void receive(const panel::Request&, const panel::Reply& reply) {
        // Copied and then cleared, so that each notification is handed out once.
        const std::vector<Report> taken{notifications_.begin(), notifications_.end()};
        notifications_.clear();
        reply(panel::Response::json(Report{}.add("notifications", taken)));
    }

    PersistentMemory flash_{"ble.bin", sizeof(Address)};
    // Refers into flash_, which must therefore be declared before it.
    Address& bond_ = flash_.as<Address>();
    Fault fault_ = Fault::None;
    bool initialised_ = false;
    bool enabled_ = false;
    bool connected_ = false;

    // Must not grow or shrink: unconfirmed_ and the callbacks of a write in progress point to its
    // elements.
    std::vector<Attribute> attributes_{
        {"device_name", 0, 0},   {"appearance", 0, 1},        {"service_changed", 1, 0},
        {"serial_number", 2, 0}, {"hardware_revision", 2, 1}, {"software_revision", 2, 2},
        {"battery_level", 3, 0}, {"battery_status", 3, 1},    {"uart_rx", 4, 0, true},
        {"uart_tx", 4, 1},       {"uart_cnt", 4, 2, true},    {"hm10_rx", 5, 0, true},
        {"hm10_tx", 5, 1},
    };
    uint32_t frames_sent_ = 0;
    std::vector<Attribute*> unconfirmed_;
    Timer interval_{[this] { confirm_values(); }};

    bool write_is_pending_ = false;
    bool write_is_refused_ = false;
    std::deque<Report> notifications_;
};

} // namespace

void add_bluetooth(Chip& chip) {
    add<Bluetooth>(chip);
}

} // namespace sim::coprocessor
