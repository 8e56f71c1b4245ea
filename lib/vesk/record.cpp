#include <map>

#include "lib/vesk/internal.h"

namespace {

enum VeskRecordFlag : uint32_t {
    VeskRecordFlagReady = 1,
    /// The last holder of a record that is being destroyed has closed it.
    VeskRecordFlagReleased = 2,
};

struct VeskRecordData {
    VeskThreadId owner = nullptr;
    vesk::EventFlag flags;
    void* data = nullptr;
    uint16_t holders_count = 0;
    /// Handles still open on a record that is being destroyed.
    uint16_t pending_count = 0;
    uint16_t waiting_count = 0;
};

/// Nobody waits for an entry's flags while holding the mutex.
struct VeskRecord {
    vesk::Mutex mutex;
    std::map<std::string, VeskRecordData, std::less<>> records;

    VeskRecordData* find(std::string_view name) {
        const auto entry = records.find(name);
        return entry == records.end() ? nullptr : &entry->second;
    }

    VeskRecordData& find_or_add(const char* name) {
        VeskRecordData* const record = find(name);
        return record ? *record : records[name];
    }
};

VeskRecord* registry = nullptr;

vesk::Lock lock_for(const char* name) {
    vesk_check(registry && name);
    return vesk::Lock{registry->mutex};
}

void increment(uint16_t& count) {
    vesk_check(count < UINT16_MAX);
    ++count;
}

VeskRecordData& begin_waiting(const char* name) {
    const auto lock = lock_for(name);
    VeskRecordData& record = registry->find_or_add(name);
    increment(record.waiting_count);
    return record;
}

VeskRecordData& withdraw(const char* name, bool& still_held) {
    const auto lock = lock_for(name);
    VeskRecordData& record = vesk::checked(registry->find(name));
    vesk_check(record.owner == vesk_thread_get_current_id() && record.pending_count == 0);
    record.flags.clear(VeskRecordFlagReady | VeskRecordFlagReleased);
    record.owner = nullptr;
    record.data = nullptr;
    record.pending_count = std::exchange(record.holders_count, 0);
    still_held = record.pending_count > 0;
    return record;
}

} // namespace

void vesk_record_init() {
    registry = new VeskRecord;
}

void vesk_record_create(const char* name, void* data) {
    const auto lock = lock_for(name);
    VeskRecordData& record = registry->find_or_add(name);
    vesk_check(data && !record.owner && !record.data && record.pending_count == 0);
    record.owner = vesk_thread_get_current_id();
    record.data = data;
    record.flags.set(VeskRecordFlagReady);
}

void vesk_record_destroy(const char* name) {
    bool still_held = false;
    VeskRecordData& record = withdraw(name, still_held);
    if (still_held) vesk_check(record.flags.wait(VeskRecordFlagReleased));

    const auto lock = lock_for(name);
    if (!record.data && record.holders_count == 0 && record.waiting_count == 0) {
        registry->records.erase(name);
    }
}

bool vesk_record_exists(const char* name) {
    const auto lock = lock_for(name);
    const VeskRecordData* const record = registry->find(name);
    return record && (record->flags.get() & VeskRecordFlagReady);
}

void* vesk_record_open(const char* name) {
    return vesk_record_open_ex(name, VeskWaitForever);
}

void* vesk_record_open_ex(const char* name, VeskWait timeout) {
    const vesk::Deadline deadline{timeout};
    VeskRecordData& record = begin_waiting(name);
    for (;;) {
        const bool ready =
            record.flags.wait(VeskRecordFlagReady, VeskFlagNoClear, deadline.remaining());
        const auto lock = lock_for(name);
        // It may have been destroyed between the wake-up and the lock.
        if (ready && !record.data) continue;

        vesk_check(record.waiting_count > 0, "Waiting count mismatch");
        --record.waiting_count;
        if (!ready) return nullptr;
        increment(record.holders_count);
        return record.data;
    }
}

void vesk_record_close(const char* name) {
    const auto lock = lock_for(name);
    VeskRecordData& record = vesk::checked(registry->find(name));
    if (record.pending_count > 0) {
        if (--record.pending_count == 0) record.flags.set(VeskRecordFlagReleased);
        return;
    }
    vesk_check(record.holders_count > 0, "Closed more times than opened");
    --record.holders_count;
}
