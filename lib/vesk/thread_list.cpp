#include <vector>

#include "lib/vesk/board.h"
#include "lib/vesk/internal.h"
#include "platform/memory.h"

using vesk::checked;

struct VeskThreadList {
    std::vector<std::unique_ptr<VeskThreadListItem>> items;
    uint32_t pass = 0;
    uint32_t runtime_previous = 0;
    uint32_t runtime_current = 0;
    uint32_t isr_previous = 0;
    uint32_t isr_current = 0;

    float share_of_interval(uint32_t cycles) const {
        const uint32_t interval = runtime_current - runtime_previous;
        return interval ? static_cast<float>(cycles) / static_cast<float>(interval) : 0.0f;
    }
};

namespace {

void update(VeskThreadListItem& item, kernel::Task& task, const VeskThreadList& list) {
    const char* const app_id = vesk_thread_get_appid(&task);
    const size_t heap = memmgr_heap_get_thread_memory(&task);
    const auto state = &task == kernel::current() ? kernel::TaskState::Running : task.state;

    item.app_id = app_id ? app_id : "";
    item.name = task.name;
    item.priority = static_cast<VeskThreadPriority>(task.priority);
    item.stack_address = platform::memory::address_of(task.stack.data());
    item.heap = heap == SIZE_MAX ? 0 : heap;
    item.stack_size = static_cast<uint32_t>(task.stack.size());
    item.stack_min_free = vesk_thread_get_stack_space(&task);
    item.state = vesk_thread_state_name(static_cast<uint32_t>(state));
    item.counter_previous = std::exchange(item.counter_current, task.run_time);
    item.pass = list.pass;

    // An absurd share means that a counter wrapped, or that another thread has this address now.
    const float percent =
        100 * list.share_of_interval(item.counter_current - item.counter_previous);
    item.cpu = item.counter_previous && item.counter_current && percent <= 200 ? percent : 0;
}

} // namespace

VeskThreadList* vesk_thread_list_alloc() {
    return new VeskThreadList;
}

void vesk_thread_list_free(VeskThreadList* list) {
    delete &checked(list);
}

size_t vesk_thread_list_size(const VeskThreadList* list) {
    return checked(list).items.size();
}

VeskThreadListItem* vesk_thread_list_get_at(VeskThreadList* list, size_t position) {
    vesk_check(position < vesk_thread_list_size(list));
    return list->items[position].get();
}

VeskThreadListItem* vesk_thread_list_get_or_insert(VeskThreadList* list, VeskThread* thread) {
    for (const auto& item : checked(list).items)
        if (item->thread == thread) return item.get();
    return list->items.emplace_back(new VeskThreadListItem{.thread = thread}).get();
}

bool vesk_thread_enumerate(VeskThreadList* list) {
    vesk_check(list && !vesk::in_interrupt());
    const kernel::SchedulerLock lock;

    ++list->pass;
    list->runtime_previous = std::exchange(list->runtime_current, kernel::update_run_time());
    list->isr_previous = std::exchange(list->isr_current, vesk::board::time_in_interrupts());

    kernel::all_tasks().for_each([list](kernel::Task& task) {
        auto* const id = reinterpret_cast<VeskThread*>(&task);
        update(*vesk_thread_list_get_or_insert(list, id), task, *list);
    });
    std::erase_if(list->items, [list](const auto& item) { return item->pass != list->pass; });
    return true;
}

float vesk_thread_list_get_isr_time(const VeskThreadList* list) {
    return checked(list).share_of_interval(list->isr_current - list->isr_previous);
}

const char* vesk_thread_state_name(uint32_t state) {
    static constexpr std::array kNames{"Running",   "Ready",   "Blocked",
                                       "Suspended", "Deleted", "Invalid"};
    return state < kNames.size() ? kNames[state] : "?";
}
