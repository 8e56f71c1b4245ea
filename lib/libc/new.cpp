/// Routes `new` and `delete` to the system heap.
#include <new>

#include "lib/vesk/memmgr.h"

// Unlike `malloc(0)`, an empty array is valid.
void* operator new(size_t size) {
    return memmgr_heap_alloc(size ? size : 1);
}

void* operator new[](size_t size) {
    return operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return operator new(size);
}

void operator delete(void* pointer) noexcept {
    memmgr_heap_free(pointer);
}

void operator delete(void* pointer, size_t) noexcept {
    memmgr_heap_free(pointer);
}

void operator delete[](void* pointer) noexcept {
    memmgr_heap_free(pointer);
}

void operator delete[](void* pointer, size_t) noexcept {
    memmgr_heap_free(pointer);
}
