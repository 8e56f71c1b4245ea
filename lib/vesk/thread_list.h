/// Snapshots of all threads, with their processor load between two snapshots.
#pragma once

#include <string>

#include "lib/vesk/thread.h"

struct VeskThreadListItem {
    /// Only an identity: the thread may have been freed since the snapshot.
    VeskThread* thread = nullptr;
    std::string app_id;
    std::string name;
    VeskThreadPriority priority = VeskThreadPriorityIdle;
    uint32_t stack_address = 0;
    /// The allocation balance of a traced thread, or else 0.
    size_t heap = 0;
    uint32_t stack_size = 0;
    uint32_t stack_min_free = 0;
    const char* state = "";
    /// Percent of the last interval.
    float cpu = 0;
    uint32_t counter_previous = 0;
    uint32_t counter_current = 0;
    /// The enumeration that last saw the thread.
    uint32_t pass = 0;
};

struct VeskThreadList;

VeskThreadList* vesk_thread_list_alloc();
void vesk_thread_list_free(VeskThreadList* list);
size_t vesk_thread_list_size(const VeskThreadList* list);
VeskThreadListItem* vesk_thread_list_get_at(VeskThreadList* list, size_t position);
VeskThreadListItem* vesk_thread_list_get_or_insert(VeskThreadList* list, VeskThread* thread);

/// Takes a snapshot. Items keep the order in which they first appeared.
bool vesk_thread_enumerate(VeskThreadList* list);

/// The fraction of the last interval that was spent in interrupts.
float vesk_thread_list_get_isr_time(const VeskThreadList* list);

const char* vesk_thread_state_name(uint32_t state);
