#include "lib/network/mongoose_dns.h"

#include "lib/product/product.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/memory.h"

#include <mongoose.h>

namespace {

/// Mongoose does not own the URL, and starts with a constant of its own.
bool is_on_heap(const char* url) {
    const VeskHalMemoryRegion* heap = vesk_hal_memory_get_region(VeskHalMemoryRegionIdHeap);
    return reinterpret_cast<uintptr_t>(url) - reinterpret_cast<uintptr_t>(heap->start) <
           heap->size_bytes;
}

} // namespace

void mongoose_dns_init(mg_mgr* mgr) {
    mongoose_dns_deinit(mgr);
    const vesk::Record<MongooseDns> dns{"mongoose_dns"};
    if (uint32_t address = dns->address.load(std::memory_order_acquire)) {
        mgr->dns4.url = mg_mprintf("udp://%M:53", mg_print_ip4, &address);
    }
    // The next lookup opens a connection to the new server.
    if (mg_connection* old_server = std::exchange(mgr->dns4.c, nullptr)) old_server->is_closing = 1;
}

void mongoose_dns_deinit(mg_mgr* mgr) {
    vesk_check(mgr);
    if (is_on_heap(mgr->dns4.url)) mg_free(const_cast<char*>(mgr->dns4.url));
    mgr->dns4.url = product::fallback_dns_url;
}
