#include "lib/vesk/internal.h"

using vesk::checked;

struct VeskMutex : kernel::Mutex {
    using Mutex::Mutex;
};

VeskMutex* vesk_mutex_alloc(VeskMutexType type) {
    vesk_check(!vesk::in_interrupt());
    if (type != VeskMutexTypeNormal && type != VeskMutexTypeRecursive) vesk_crash();
    return new VeskMutex{type == VeskMutexTypeRecursive};
}

void vesk_mutex_free(VeskMutex* mutex) {
    vesk_check(!vesk::in_interrupt());
    delete &checked(mutex);
}

VeskStatus vesk_mutex_acquire(VeskMutex* mutex, VeskWait timeout) {
    vesk_check(mutex);
    if (vesk::in_interrupt()) return VeskStatusErrorISR;
    return mutex->acquire(timeout) ? VeskStatusOk : vesk::wait_failure(timeout);
}

VeskStatus vesk_mutex_release(VeskMutex* mutex) {
    vesk_check(mutex);
    if (vesk::in_interrupt()) return VeskStatusErrorISR;
    return mutex->release() ? VeskStatusOk : VeskStatusErrorResource;
}

VeskThreadId vesk_mutex_get_owner(VeskMutex* mutex) {
    return checked(mutex).holder();
}
