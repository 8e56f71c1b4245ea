/// Channels 1 and 2: the Wi-Fi station, the access points around it, and the LAN behind them.
/// There is no radio: joining compares a name and a passphrase, and takes some time.
#include <algorithm>
#include <optional>

#include "sim/coprocessor/channels.h"
#include "sim/core/options.h"
#include "sim/core/panel.h"
#include "sim/host/network.h"
#include "sim/host/packet.h"

namespace sim::coprocessor {
namespace {

// A request is the type, the name, the passphrase and a security byte: 1 + 34 + 64 + 1 = 100.
constexpr size_t kRequestSize = 100, kResponseSize = 1016, kSsidSize = 34, kPassphraseSize = 64;
// Room for 28 scan entries of 36 bytes: a name of 34, the security and the signal strength.
constexpr size_t kScanBodySize = 1008;

constexpr Time kCommandTime = 2_ms, kScanTime = 1200_ms, kJoinTime = 400_ms;
constexpr Time kGiveUpTime = 120_s;

/// What the chip can hold for the microcontroller; a flood beyond it is lost.
constexpr size_t kMaxQueuedFrames = 512;

constexpr std::array<uint8_t, 6> kStationAddress{0x02, 0x4B, 0x4C, 0x17, 0x00, 0x01};

enum Type : uint8_t { Init, Scan, Connect, Disconnect, BackendInfo };
enum Status : uint8_t { Ok = 0, Error = 1, NotFound = 6, AuthenticationFailed = 7 };
enum Security : uint8_t { Open = 0, Wpa2 = 2, Wpa3 = 5, Enterprise = 7 };
enum Link : uint8_t { Idle, Associated, Lost };

struct AccessPoint {
    std::string ssid;
    Security security;
    std::optional<std::string> passphrase; ///< None: not ours to know.
    int rssi;
    uint8_t channel;
    bool on_air = true;
};

// The text ends at the first zero, or at the end of a field that is full.
std::string text_field(Bytes field) {
    return {field.begin(), std::ranges::find(field, 0)};
}

// A named tap takes precedence over the built-in LAN. An unattached run gets a LAN with no port
// entries, whatever the options say about ports and internet.
std::unique_ptr<Network> make_network() {
    const Options& chosen = options();
    if (!chosen.wifi_tap.empty()) return make_tap(chosen.wifi_tap);
    if (!chosen.attached) return make_lan({}, false);
    return make_lan(
        {{"wifi_http", chosen.wifi_http_port, 80}, {"wifi_shell", chosen.wifi_shell_port, 23}},
        chosen.internet);
}

/// Carries Ethernet frames while the station is associated.
class Data : public Channel {
public:
    explicit Data(Chip& chip) : Channel{chip, 2} {
        panel::add_switch("wifi_dhcp", 0, 1, [this](int64_t on) { dhcp_answers_ = on != 0; });
    }

    void set_link(bool up) {
        if (!up) return network_->link_down(false);
        network_->link_up([this](Bytes frame) {
            // Dropped frames are not reported to the network, much as on a real link. The backlog
            // is that of the chip, so frames waiting on other channels may count towards the
            // limit.
            if (frame.size() <= Chip::kMaxPayload && chip_.backlog() < kMaxQueuedFrames) {
                send(frame);
            }
        });
    }

    void on_frame(Bytes frame) override {
        const auto udp = packet::parse_udp(frame);
        // With the switch off, frames to the DHCP server are dropped before the network sees them,
        // so no lease is given; other traffic passes.
        const bool is_dhcp = udp && udp->to.port == packet::kDhcpServerPort;
        if (!is_dhcp || dhcp_answers_) network_->receive(frame);
    }

private:
    std::unique_ptr<Network> network_ = make_network();
    bool dhcp_answers_ = true;
};

// `on_frame` stores a request and starts `work_`, whose end calls `answer`. The link changes
// through `set_link`, which keeps `Data` in step, and `change_link`, which also tells the
// microcontroller. While the link is not idle, `joined_` points to an access point.
class Station : public Channel {
public:
    Station(Chip& chip, Data& data) : Channel{chip, 1}, data_{data} {
        panel::add_switch(
            "access_point", 0, 1, [this](int64_t on) { set_on_air(on != 0); }, 10_ms);
        const auto set_rssi = [this](int64_t rssi) {
            home().rssi = static_cast<int>(rssi);
            // The report carries the strength of the point that was joined, which need not be the
            // one changed here.
            if (link_ == Associated) send_report();
        };
        panel::add_switch("wifi_rssi", -100, -1, set_rssi, 10_ms);
        panel::add_choice("wifi", {"ok", "refusing", "silent"},
                          [this](size_t choice) { fault_ = static_cast<Fault>(choice); });
    }

    void on_frame(Bytes request) override {
        // `BackendInfo` is beyond the limit because it is a report that the chip sends, not a
        // request.
        if (request.size() != kRequestSize || request[0] > Disconnect) {
            return chip_.log("Bad Wi-Fi request");
        }
        if (fault_ == Fault::Silent) return;
        // There is room for one request: `answer` reads it when the timer ends, so a newer one
        // replaces it.
        request_.assign(request.begin(), request.end());
        work_.start(request[0] == Scan      ? kScanTime
                    : request[0] == Connect ? kJoinTime
                                            : kCommandTime);
    }

    /// After a restart of this chip alone, the microcontroller still counts on the network.
    void on_open() override {
        if (!std::exchange(was_cut_off_, false)) return;
        // Reports the loss and then the idle state. `link_` is set directly because `on_halt` has
        // already taken the data link down.
        for (const Link link : {Lost, Idle}) {
            link_ = link;
            send_report();
        }
    }

    void on_halt() override {
        work_.stop();
        // Has to read `link_` before the next line makes it idle. `|=` preserves the mark over a
        // second halt.
        was_cut_off_ |= link_ != Idle;
        set_link(Idle);
    }

    void on_stop(bool) override {
        on_halt();
        // After a stop, unlike a halt, the next opening sends no reports of a lost link.
        was_cut_off_ = false;
    }

    void describe(Report& report) const override {
        constexpr const char* kLinks[] = {"idle", "associated", "lost"};
        report.add("wifi", Report{}
                               .add("link", kLinks[link_])
                               .add("ssid", link_ == Idle ? "" : joined_->ssid.c_str()));
    }

private:
    enum class Fault { None, Refusing, Silent };

    AccessPoint& home() { return access_points_.front(); }

    void answer() {
        const auto type = static_cast<Type>(request_[0]);
        if (fault_ == Fault::Refusing) return respond(type, Error);
        if (type == Scan) return respond(Scan, Ok, scan_results());
        // Init, Connect and Disconnect all drop the present link first, so a Connect that fails
        // leaves the station idle. A scan has returned above and leaves the link alone.
        set_link(Idle);
        if (type == Init) return respond(Init, Ok, kStationAddress);
        respond(type, type == Connect ? join() : Ok);
        // After a successful Connect the link report follows the response. Init, Disconnect and a
        // failed join leave the link idle and send none.
        if (link_ == Associated) send_report();
    }

    Status join() {
        const Bytes request = request_;
        const std::string ssid = text_field(request.subspan(1, kSsidSize));
        const auto found = std::ranges::find_if(access_points_, [&](const AccessPoint& point) {
            return point.on_air && point.ssid == ssid;
        });
        if (found == access_points_.end()) return NotFound;
        const std::string passphrase = text_field(request.subspan(1 + kSsidSize, kPassphraseSize));
        const bool asks_for_open = request.back() == Open;
        // An open network ignores the passphrase and the security asked for. A secured one refuses
        // a request for open security, and one without a known passphrase refuses every attempt,
        // since an empty optional equals no string.
        if (found->security != Open && (asks_for_open || found->passphrase != passphrase)) {
            return AuthenticationFailed;
        }
        joined_ = &*found;
        set_link(Associated);
        return Ok;
    }

    wire::Bytes scan_results() const {
        wire::Bytes body;
        uint8_t count = 0;
        for (const AccessPoint& point : access_points_) {
            if (!point.on_air) continue;
            std::string ssid = point.ssid;
            ssid.resize(kSsidSize);
            body.insert(body.end(), ssid.begin(), ssid.end());
            // The strength is sent without its sign: -48 becomes 48.
            body.insert(body.end(), {point.security, static_cast<uint8_t>(-point.rssi)});
            ++count;
        }
        body.resize(kScanBodySize);
        // The body is first padded to 1008 bytes, so the count has a fixed place behind the
        // entries however many there are.
        body.push_back(count);
        return body;
    }

    void set_on_air(bool on_air) {
        home().on_air = on_air;
        // The switch works on the first access point, so a station that joined another one keeps
        // its link.
        if (joined_ != &home()) return;
        if (link_ == Associated && !on_air) change_link(Lost);
        // Off the air, the station stays lost for 120 s before it goes idle. If the point returns
        // earlier, the timer is started anew with 400 ms and ends in a new association.
        if (link_ == Lost) recovery_.start(on_air ? kJoinTime : kGiveUpTime);
    }

    void set_link(Link link) {
        link_ = link;
        // Any change of link cancels a pending recovery, which would otherwise override it later.
        // So `set_on_air` must start the timer after `change_link`, not before.
        recovery_.stop();
        data_.set_link(link == Associated);
    }

    void change_link(Link link) {
        set_link(link);
        send_report();
    }

    void send_report() {
        wire::Bytes body{link_};
        if (link_ == Associated) {
            // These bytes include the channel, so they differ from one access point to the next.
            wire::put(body, wire::Bytes{0x02, 0x4B, 0x4C, 0xA9, 0x00, joined_->channel, 0});
        }
        // Pads the body of an unassociated link to the 8 bytes that an associated one already has,
        // so the fields below keep their places.
        body.resize(8);
        // The strength is a 32-bit number sent in two halves: -48 gives 0xFFD0 and then 0xFFFF,
        // together 0xFFFFFFD0.
        wire::put_le16(body, static_cast<uint16_t>(link_ == Associated ? joined_->rssi : -99));
        wire::put_le16(body, 0xFFFF); // The upper half of a negative number.
        wire::put_le16(body, link_ == Associated ? joined_->channel : 0);
        respond(BackendInfo, Ok, body);
    }

    // The body starts at byte 4 and must fit in the remaining 1012; the rest of the frame is zero.
    void respond(Type type, Status status, Bytes body = {}) {
        std::array<uint8_t, kResponseSize> frame{type, status};
        std::ranges::copy(body, frame.begin() + 4);
        send(frame);
    }

    Data& data_;
    /// The first two lead to the LAN.
    std::array<AccessPoint, 4> access_points_{{
        {options().wifi_name, Wpa2, options().wifi_passphrase, -48, 6},
        {"KelmoGuest", Open, {}, -61, 11},
        {"Upstairs", Wpa3, {}, -74, 1},
        {"Campus", Enterprise, {}, -86, 13},
    }};
    // Points into `access_points_`, whose elements stay in place for the life of the station. It
    // keeps its value when the link goes idle.
    const AccessPoint* joined_ = nullptr;
    Link link_ = Idle;
    Fault fault_ = Fault::None;
    bool was_cut_off_ = false;

    wire::Bytes request_;
    Timer work_{[this] { answer(); }};
    // Serves both waits of `set_on_air`: whether the point is on the air when the time is up
    // decides between rejoining and giving up.
    Timer recovery_{[this] { change_link(joined_->on_air ? Associated : Idle); }};
};

} // namespace

void add_wifi(Chip& chip) {
    // `Data` is added first because `Station` keeps a reference to it.
    add<Station>(chip, add<Data>(chip));
}

} // namespace sim::coprocessor
