/*
 * Gives TinyUSB its delays, mutexes and queues by forwarding each call to the vesk runtime. Status
 * codes are reduced to a bool, so a timeout and any other failure look the same to the caller.
 * Timeouts pass through unconverted, which is why the assertion below matters.
 */
#include "lib/vesk/vesk.h"

#include <tusb.h>

// A tick is a millisecond, and both sides write "for ever" the same way.
static_assert(OSAL_TIMEOUT_WAIT_FOREVER == VeskWaitForever);

void osal_task_delay(uint32_t ms) {
    vesk_delay_ms(ms);
}

// The handle is stored in the definition as well as returned.
osal_mutex_t osal_mutex_create(osal_mutex_def_t* definition) {
    return *definition = vesk_mutex_alloc(VeskMutexTypeNormal);
}

bool osal_mutex_delete(osal_mutex_t mutex) {
    vesk_mutex_free(mutex);
    return true;
}

bool osal_mutex_lock(osal_mutex_t mutex, uint32_t timeout_ms) {
    return vesk_mutex_acquire(mutex, timeout_ms) == VeskStatusOk;
}

bool osal_mutex_unlock(osal_mutex_t mutex) {
    return vesk_mutex_release(mutex) == VeskStatusOk;
}

osal_queue_t osal_queue_create(osal_queue_def_t* definition) {
    return vesk_message_queue_alloc(definition->depth, definition->item_size);
}

bool osal_queue_delete(osal_queue_t queue) {
    vesk_message_queue_free(queue);
    return true;
}

bool osal_queue_receive(osal_queue_t queue, void* item, uint32_t timeout_ms) {
    return vesk_message_queue_get(queue, item, timeout_ms) == VeskStatusOk;
}

// An interrupt handler cannot block, so there a full queue fails at once; a thread waits until
// there is room.
bool osal_queue_send(osal_queue_t queue, const void* item, bool in_isr) {
    return vesk_message_queue_put(queue, item, in_isr ? 0 : VeskWaitForever) == VeskStatusOk;
}

bool osal_queue_empty(osal_queue_t queue) {
    return vesk_message_queue_get_count(queue) == 0;
}
