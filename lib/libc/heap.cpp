/// Routes the C library's allocator to the system heap.
#include <cstring>

#include "lib/vesk/check.h"
#include "lib/vesk/memmgr.h"

extern "C" {

void* __wrap_malloc(size_t size) {
    return memmgr_heap_alloc(size);
}

void* __wrap_calloc(size_t count, size_t size) {
    return memmgr_heap_calloc(count, size);
}

void* __wrap_realloc(void* pointer, size_t size) {
    return memmgr_heap_realloc(pointer, size);
}

void __wrap_free(void* pointer) {
    memmgr_heap_free(pointer);
}

char* __wrap_strndup(const char* text, size_t limit) {
    vesk_check(text);
    const size_t length = strnlen(text, limit);
    return static_cast<char*>(std::memcpy(memmgr_heap_alloc(length + 1), text, length));
}

char* __wrap_strdup(const char* text) {
    vesk_check(text);
    return __wrap_strndup(text, std::strlen(text));
}

#ifdef __NEWLIB__
void* __wrap__malloc_r(_reent*, size_t size) {
    return memmgr_heap_alloc(size);
}

void* __wrap__calloc_r(_reent*, size_t count, size_t size) {
    return memmgr_heap_calloc(count, size);
}

void* __wrap__realloc_r(_reent*, void* pointer, size_t size) {
    return memmgr_heap_realloc(pointer, size);
}

void __wrap__free_r(_reent*, void* pointer) {
    memmgr_heap_free(pointer);
}
#endif

} // extern "C"
