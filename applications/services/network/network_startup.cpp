#include "applications/services/network/network_startup.h"

#include "applications/services/wifi/wifi.h"
#include "lib/network/mongoose_dns.h"
#include "lib/network/network.h"
#include "lib/vesk/vesk.h"

namespace {

void mongoose_dns_wifi_event(const void* info, void* dns) {
    const WifiIpv4& server = static_cast<const WifiInfo*>(info)->ip_config.ip4.dns;
    static_cast<MongooseDns*>(dns)->address.store(__builtin_bit_cast(uint32_t, server),
                                                  std::memory_order_release);
}

void mongoose_dns_startup() {
    auto* const dns = new MongooseDns;
    // Not the other way round: Wi-Fi waits for the device's name, which waits for the cloud link,
    // which needs this record.
    vesk_record_create("mongoose_dns", dns);
    vesk::start_detached("DnsStartup", 1024, [dns] {
        const vesk::Record<Wifi> wifi{"wifi"};
        vesk_state_subscribe(wifi_get_state(wifi.get()), mongoose_dns_wifi_event, dns);
    });
}

} // namespace

void network_on_system_start() {
    network_start();
    mongoose_dns_startup();
}
