/// TinyUSB's OS layer on the core runtime: the part that its device stack uses.
#pragma once

#include <stdbool.h>
#include <stdint.h>

typedef struct VeskMutex* osal_mutex_t;
// The definition is itself a handle, so osal_mutex_create is given the address of a handle
// variable.
typedef osal_mutex_t osal_mutex_def_t;

typedef struct VeskMessageQueue* osal_queue_t;
// Holds the dimensions and no storage for the items.
typedef struct {
    uint16_t depth;
    uint16_t item_size;
} osal_queue_def_t;

// The depth counts items, not bytes: depth 16 with an 8-byte type gives {16, 8}. The interrupt
// switch is dropped.
#define OSAL_QUEUE_DEF(interrupt_switch, name, depth, type)                                        \
    osal_queue_def_t name = {depth, sizeof(type)}

void osal_task_delay(uint32_t ms);

osal_mutex_t osal_mutex_create(osal_mutex_def_t* definition);
bool osal_mutex_delete(osal_mutex_t mutex);
bool osal_mutex_lock(osal_mutex_t mutex, uint32_t timeout_ms);
bool osal_mutex_unlock(osal_mutex_t mutex);

osal_queue_t osal_queue_create(osal_queue_def_t* definition);
bool osal_queue_delete(osal_queue_t queue);
bool osal_queue_receive(osal_queue_t queue, void* item, uint32_t timeout_ms);
// TinyUSB sets `in_isr` when it sends from its interrupt handler, where waiting for room is
// impossible.
bool osal_queue_send(osal_queue_t queue, const void* item, bool in_isr);
bool osal_queue_empty(osal_queue_t queue);
