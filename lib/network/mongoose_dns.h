/// The choice of DNS server for Mongoose managers. Call these on the manager's thread.
#pragma once

#include <atomic>
#include <cstdint>

struct mg_mgr;

/// The record "mongoose_dns".
struct MongooseDns {
    /// The server that Wi-Fi named last, in network byte order; 0 for none.
    std::atomic<uint32_t> address = 0;
};

/// Points `mgr` at that server, or at the public resolver. Call it again when Wi-Fi has changed.
/// The old server's connection closes at the next poll, and fails every lookup that is open then.
void mongoose_dns_init(struct mg_mgr* mgr);

/// Before the manager is freed.
void mongoose_dns_deinit(struct mg_mgr* mgr);
