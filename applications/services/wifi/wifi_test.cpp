/*
 * Runs the Wi-Fi service against a simulated co-processor and checks what a caller sees: the
 * returned status, the published `WifiInfo`, the settings file, the log and the network interface.
 * The `set` switches make the simulated access point, DHCP server or radio misbehave, and the
 * order of switch, start and request decides which path a case takes. Two plain tests at the top
 * need no service and check only text formatting and the decoding of a response frame.
 */
#include "tests/support/wifi.h"

#include "applications/services/wifi/wifi_protocol.h"
#include "lib/network/mongoose_dns.h"
#include "lib/network/network.h"
#include "tests/support/wires.h"

#include <lwip/netif.h>

namespace {

using namespace test;
using Fault = sim::coprocessor::Chip::Fault;

constexpr char kSettingsPath[] = "/ext/apps_data/wifi/settings.json";
constexpr WifiIpv4 kLease{192, 168, 76, 100};

// A file that cannot be read counts as empty, so a check that a name is absent also passes when
// nothing was ever saved.
std::string saved_settings() {
    return storage_read_file(start_storage(), kSettingsPath, 4096).value_or("");
}

// The interface belongs to the network stack, so its flag is read under the core lock.
bool is_interface_up() {
    const NetworkCoreLock lock;
    return netif_is_up(network_find_netif(NetworkNetifWifi));
}

bool reaches(Wifi* wifi, WifiState state, VeskWait timeout = 5000) {
    return wait_until([&] { return wifi_info(wifi).state == state; }, timeout);
}

// For cases that care only about the status; there is room for a single result.
WifiStatus scan(Wifi* wifi) {
    WifiScanResult result;
    uint8_t count = 0;
    return wifi_scan(wifi, &result, &count, 1);
}

// Only the type is filled in and the rest of the frame is zero, which is enough to look like an
// answer that nobody asked for.
void send_response(WifiRequestType type) {
    std::vector<uint8_t> frame(sizeof(WifiResponse));
    frame[0] = type;
    send_from_coprocessor(IntercomChannelIdWifiControl, frame);
}

TEST(WifiText, Ipv6ShortensTheFirstLongestRunOfZeros) {
    // Lone zeros stay as they are, the first of two equal runs is shortened, and a longer run wins
    // even when it comes later: in the last case three zeros at the end beat two near the start.
    const std::pair<std::array<uint16_t, 8>, const char*> cases[] = {
        {{}, "::"},
        {{0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
        {{0xFE80, 0, 0, 0, 0, 0, 0, 1}, "fe80::1"},
        {{1, 0, 2, 0, 3, 0, 4, 0}, "1:0:2:0:3:0:4:0"},
        {{1, 0, 0, 2, 0, 0, 3, 4}, "1::2:0:0:3:4"},
        {{1, 0, 0, 0xAB, 2, 0, 0, 0}, "1:0:0:ab:2::"},
    };
    for (const auto& [groups, text] : cases) {
        WifiIpv6 address;
        ByteWriter writer{address};
        // Big-endian, as an IPv6 address is laid out in network order.
        for (const uint16_t group : groups) writer.u16_be(group);
        EXPECT_EQ(wifi_format_ipv6(address), text);
    }
}

TEST(WifiProtocol, AScanIsBoundedWhateverTheFrameSays) {
    WifiResponse response;
    // Every byte is 0x78, so any count read from the frame is far too large. The result must stop
    // at 28 although the array has room for 40.
    response.frame.fill('x');
    WifiScanResult results[40];
    EXPECT_EQ(response.scan_results(results), 28);
    // The name fills all 34 characters and must still be terminated, or this comparison would run
    // on into the next field.
    EXPECT_EQ(results[27].ssid, std::string(34, 'x'));
    EXPECT_EQ(results[27].security_mode, WifiSecurityModeUnsupported);
    EXPECT_EQ(response.status(), WifiStatusError);
}

FIRMWARE_TEST(Wifi, ScansJoinsLeavesAndForgets) {
    Wifi* const wifi = start_wifi();
    WifiScanResult found[3];
    uint8_t count = 0;
    ASSERT_EQ(wifi_scan(wifi, found, &count, 3), WifiStatusOk);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(found[0].ssid, "KelmoLab");
    EXPECT_EQ(found[0].security_mode, WifiSecurityModeWpa2);
    // A scan gives the strength as a positive 48, while the joined network further down reports
    // the same figure as -48.
    EXPECT_EQ(found[0].rssi, 48);
    EXPECT_EQ(wifi_disconnect(wifi), WifiStatusAlreadyDisconnected);

    ASSERT_EQ(join_wifi(wifi), WifiStatusOk);
    // The radio's figures may come after the join has returned. `wifi_state_update_backend_info`
    // stores all three together, so the BSSID and the channel are there once the strength is.
    ASSERT_TRUE(wait_until([&] { return wifi_info(wifi).rssi == -48; }));
    const WifiInfo info = wifi_info(wifi);
    EXPECT_EQ(wifi_format_bssid(info.bssid), "02:4B:4C:A9:00:06");
    EXPECT_EQ(info.channel, 6);
    EXPECT_EQ(info.ip_config.mgmt, WifiIpManagementDynamic);
    EXPECT_EQ(info.ip_config.ip4.address, kLease);
    // The lowest byte comes first: C0, A8, 4C, 02 is 192.168.76.2.
    EXPECT_EQ(
        vesk::Record<MongooseDns> { "mongoose_dns" } -> address, 0x024CA8C0U);
    EXPECT_EQ(scan(wifi), WifiStatusScanNotPossible);
    EXPECT_EQ(join_wifi(wifi), WifiStatusAlreadyConnected);
    EXPECT_EQ(wifi_forget(wifi), WifiStatusError);

    ASSERT_EQ(wifi_disconnect(wifi), WifiStatusOk);
    EXPECT_FALSE(is_interface_up());
    // Leaving a joined network resets the whole `WifiInfo`, hence the empty name and the -99 for
    // no signal.
    EXPECT_STREQ(wifi_info(wifi).ssid, "");
    EXPECT_EQ(wifi_info(wifi).rssi, -99);
    // Disconnecting keeps the saved network; only forgetting removes it, and that is accepted only
    // while disconnected.
    EXPECT_TRUE(contains(saved_settings(), "KelmoLab"));
    EXPECT_EQ(wifi_forget(wifi), WifiStatusOk);
    EXPECT_FALSE(contains(saved_settings(), "KelmoLab"));
}

FIRMWARE_TEST(Wifi, AFailedJoinSaysWhyAndSavesNothing) {
    Wifi* const wifi = start_wifi();
    set("wifi_dhcp=0");
    // The first two fail before an address is needed, so the missing DHCP server matters only to
    // the third, whose credentials are right.
    const std::pair<WifiCredentials, WifiStatus> cases[] = {
        {{"KelmoLab", "not the one", WifiSecurityModeWpa2}, WifiStatusAuthenticationFailed},
        {{"Elsewhere", "kelmolab", WifiSecurityModeWpa2}, WifiStatusAccessPointNotFound},
        {kLabNetwork, WifiStatusConfigurationFailed},
    };
    for (const auto& [credentials, status] : cases) {
        EXPECT_EQ(wifi_connect(wifi, &credentials, &kDhcp), status);
        EXPECT_EQ(wifi_info(wifi).state, WifiStateDisconnected);
        // A failure straight out of `WifiStateConnecting` keeps the name for the report. The
        // failed lease ends the attempt from another state, so the transition has cleared it.
        EXPECT_STREQ(wifi_info(wifi).ssid,
                     status == WifiStatusConfigurationFailed ? "" : credentials.ssid);
        EXPECT_FALSE(contains(saved_settings(), credentials.ssid));
    }
    // The long wait for DHCP outlasts the time that the join's answer may take.
    EXPECT_FALSE(contains(log(), "No answer"));
    set("wifi_dhcp=1");
    EXPECT_EQ(join_wifi(wifi), WifiStatusOk);
    EXPECT_EQ(wifi_info(wifi).ip_config.ip4.address, kLease);
}

FIRMWARE_TEST(Wifi, ALeaseFollowsAStaticAddressThatWasTheSame) {
    Wifi* const wifi = start_wifi();
    // The static address is the very one that DHCP hands out, so the second join must recognise a
    // lease for an address that the interface has just had.
    const WifiIpConfig fixed{.ip4 = {kLease, {192, 168, 76, 1}, {255, 255, 255, 0}, {9, 9, 9, 9}}};
    ASSERT_EQ(wifi_connect(wifi, &kLabNetwork, &fixed), WifiStatusOk);
    EXPECT_EQ(wifi_info(wifi).ip_config.mgmt, WifiIpManagementStatic);
    EXPECT_EQ(wifi_format_ipv4(wifi_info(wifi).ip_config.ip4.dns), "9.9.9.9");
    wifi_disconnect(wifi);
    EXPECT_EQ(join_wifi(wifi), WifiStatusOk);
}

FIRMWARE_TEST(Wifi, ALostNetworkIsRegainedOrGivenUp) {
    Wifi* const wifi = start_wifi();
    const std::pair<const char*, WifiState> endings[] = {
        {"access_point=1", WifiStateConnected},
        {"access_point=0", WifiStateDisconnected},
        {"access_point=1&wifi_dhcp=0", WifiStateDisconnected},
    };
    for (const auto& [switches, state] : endings) {
        set("access_point=1");
        // The result is not checked: after the first round the network is still joined and this
        // call is merely refused.
        join_wifi(wifi);
        set("access_point=0");
        // The loss must be noticed before the switches change again, or the access point could be
        // back without any reconnecting.
        ASSERT_TRUE(reaches(wifi, WifiStateReconnecting));
        EXPECT_FALSE(is_interface_up());
        set(switches);
        // Long enough for the service to use up its attempts and give up. Only the last round
        // turns DHCP off, so nothing has to turn it on again.
        EXPECT_TRUE(reaches(wifi, state, 130'000)) << switches;
        EXPECT_EQ(is_interface_up(), state == WifiStateConnected);
    }
}

FIRMWARE_TEST(Wifi, TheSavedNetworkGoesBeforeACallerAndMayFailWithoutOne) {
    storage_simply_mkpath(start_storage(), "/ext/apps_data/wifi");
    // Written before the launch, so that the service finds a saved network when it starts.
    storage_write_file(start_storage(), kSettingsPath,
                       R"({"version":1,"values":{"credentials":{"ssid":"KelmoGuest"}}})");
    set("wifi_dhcp=0");
    Wifi* const wifi = launch_wifi();
    ASSERT_EQ(wifi_info(wifi).state, WifiStateUnknown);
    // A scan is possible only while disconnected, so this succeeds only because the attempt on the
    // saved network has already run and failed.
    EXPECT_EQ(scan(wifi), WifiStatusOk);
    EXPECT_TRUE(contains(log(), "Connecting to \"KelmoGuest\""));
    EXPECT_TRUE(contains(log(), "Failed to receive IP configuration"));
}

FIRMWARE_TEST(Wifi, ARefusedDisconnectStillTakesTheInterfaceDown) {
    Wifi* const wifi = start_wifi();
    join_wifi(wifi);
    set("wifi=refusing");
    // The caller learns of the refusal, yet the state and the interface end up as after a normal
    // disconnect.
    EXPECT_EQ(wifi_disconnect(wifi), WifiStatusError);
    EXPECT_EQ(wifi_info(wifi).state, WifiStateDisconnected);
    EXPECT_FALSE(is_interface_up());
}

FIRMWARE_TEST(Wifi, ALinkFailureEndsTheWaitingRequestAndStrayAnswersAreDropped) {
    Wifi* const wifi = start_wifi();
    send_response(WifiRequestTypeScan);
    set("wifi=silent");
    // The scan waits on its own thread, so that this one can disturb it; the short delay lets it
    // start first.
    vesk::Thread first{"First", 2048, [&] { EXPECT_EQ(scan(wifi), WifiStatusError); }};
    first.start();
    vesk_delay_ms(10);
    send_response(WifiRequestTypeConnect);
    // The answer of the wrong type has not ended the scan, so the service is still busy and this
    // request runs out of time. The scan must outlast it: only then does the link fault end the
    // scan with an error and not a timeout.
    EXPECT_EQ(wifi_forget(wifi), WifiStatusTimeout);

    set_link_fault(Fault::BadCrc);
    first.join();
    EXPECT_TRUE(reaches(wifi, WifiStateUnknown));
}

FIRMWARE_TEST(Wifi, ARequestThatTheRadioDropsFailsInTimeAndTheNextIsServed) {
    Wifi* const wifi = start_wifi();
    set("wifi=silent");
    const uint32_t start = vesk_get_tick();
    EXPECT_EQ(scan(wifi), WifiStatusTimeout);
    const uint32_t took = vesk_get_tick() - start;
    // The wait has to be a real one, at least 10 seconds, but a caller must not be held for more
    // than 15.
    EXPECT_GE(took, 10'000U);
    EXPECT_LE(took, 15'000U);
    EXPECT_EQ(wifi_info(wifi).state, WifiStateDisconnected);
    EXPECT_EQ(join_wifi(wifi), WifiStatusTimeout);
    EXPECT_EQ(wifi_info(wifi).state, WifiStateDisconnected);

    set("wifi=ok");
    EXPECT_EQ(scan(wifi), WifiStatusOk);
    ASSERT_EQ(join_wifi(wifi), WifiStatusOk);
    set("wifi=silent");
    // As with a refusal, silence does not keep the device connected.
    EXPECT_EQ(wifi_disconnect(wifi), WifiStatusTimeout);
    EXPECT_EQ(wifi_info(wifi).state, WifiStateDisconnected);
    EXPECT_FALSE(is_interface_up());
}

FIRMWARE_TEST(Wifi, ARadioThatMissedItsInitialisationIsAskedAgain) {
    set("wifi=silent");
    Wifi* const wifi = launch_wifi();
    // Long enough for a first initialisation to fail. The state stays unknown until the radio
    // answers a later try.
    vesk_delay_ms(15'000);
    EXPECT_EQ(wifi_info(wifi).state, WifiStateUnknown);
    set("wifi=ok");
    EXPECT_TRUE(reaches(wifi, WifiStateDisconnected, 30'000));
    EXPECT_EQ(scan(wifi), WifiStatusOk);
}

FIRMWARE_TEST(Wifi, TheHostNameFollowsTheDeviceName) {
    start_wifi();
    const netif* const interface = network_find_netif(NetworkNetifWifi);
    EXPECT_STREQ(interface->hostname, "KELMO Strip");
    device_name_set(vesk::Record<DeviceName>{"device_name"}.get(), "Desk");
    vesk_delay_ms(10);
    // The device name is appended after a space; the delay gives the change time to reach the
    // interface.
    EXPECT_STREQ(interface->hostname, "KELMO Strip Desk");
}

} // namespace
