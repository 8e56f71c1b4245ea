/*
 * Hands out blocks of the host's heap, with a header before the payload that keeps its size and
 * links it into a ring. A resize or release takes the header out of the ring first, and the byte
 * total follows both linking and unlinking. Stopping the part clears the ring.
 */
#include "sim/mcu/script_ram.h"

#include <cstdio>
#include <cstdlib>

#include "platform/script_ram.h"
#include "sim/core/part.h"

namespace {

/// Stands before each block, and joins them all in a ring.
struct alignas(std::max_align_t) Header {
    Header* previous = this;
    Header* next = this;
    // Payload bytes only; the header itself is not counted in the total.
    size_t size = 0;
};

Header ring;
size_t bytes_used = 0;

Header* unlink(void* block) {
    Header* const header = static_cast<Header*>(block) - 1;
    header->previous->next = header->next;
    header->next->previous = header->previous;
    bytes_used -= header->size;
    return header;
}

struct ScriptRam : sim::Part {
    void on_stop(bool) override { platform::script_ram::clear(); }
    void describe(sim::Report& report) const override { report.add("script_ram", bytes_used); }
};

} // namespace

void sim::add_script_ram() {
    add<ScriptRam>();
}

namespace platform::script_ram {

void* resize(void* block, size_t size) {
    // Unlinking comes first, because realloc may move the block and leave its neighbours pointing
    // at the old address.
    void* const memory = std::realloc(block ? unlink(block) : nullptr, sizeof(Header) + size);
    if (!memory) {
        std::perror("kelmo-sim: no memory for the script engine");
        std::abort();
    }
    Header* const header = new (memory) Header{&ring, ring.next, size};
    ring.next->previous = header;
    ring.next = header;
    bytes_used += size;
    return header + 1;
}

void release(void* block) {
    if (block) std::free(unlink(block));
}

void clear() {
    while (ring.next != &ring) release(ring.next + 1);
}

size_t size_of(const void* block) {
    return block ? (static_cast<const Header*>(block) - 1)->size : 0;
}

size_t used() {
    return bytes_used;
}

} // namespace platform::script_ram
