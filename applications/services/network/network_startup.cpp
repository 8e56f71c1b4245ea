#include "applications/services/network/network_startup.h"

#include "lib/network/mongoose_dns.h"
#include "lib/network/network.h"
#include "lib/vesk/vesk.h"

namespace {

void mongoose_dns_startup() {
    vesk_record_create("mongoose_dns", new MongooseDns);
}

} // namespace

void network_on_system_start() {
    network_start();
    mongoose_dns_startup();
}
