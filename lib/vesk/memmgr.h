/// The one heap, behind `malloc` and `new`. Blocks come zero-filled and 8-aligned. Nothing returns
/// null: exhaustion, a size of 0 and any use from an interrupt are crashes, so bound every size
/// that comes from outside.
#pragma once

#include "lib/vesk/base.h"

void* memmgr_heap_alloc(size_t size);
void* memmgr_heap_calloc(size_t count, size_t size);
void* memmgr_heap_realloc(void* pointer, size_t size);
void memmgr_heap_free(void* pointer);

size_t memmgr_get_total_heap();
size_t memmgr_get_free_heap();
size_t memmgr_get_minimum_free_heap();

/// Includes the block's 8-byte header.
size_t memmgr_heap_get_max_free_block();

/// Lists the free blocks on the calling thread's stdout.
void memmgr_heap_printf_free_blocks();

/// Memory that is never freed: from the static pool if that has room, or else from the heap.
void* memmgr_alloc_from_pool(size_t size);
size_t memmgr_pool_get_free();
size_t memmgr_pool_get_max_block();

void memmgr_heap_enable_thread_trace(VeskThreadId thread_id);
void memmgr_heap_disable_thread_trace(VeskThreadId thread_id);

/// The bytes that a traced thread has allocated and nobody has freed; SIZE_MAX if it is not traced.
size_t memmgr_heap_get_thread_memory(VeskThreadId thread_id);
