/// A mutex with priority inheritance. Threads, and `main` before the scheduler; never interrupts.
#pragma once

#include "lib/vesk/base.h"
#include "lib/vesk/check.h"

enum VeskMutexType : uint8_t { VeskMutexTypeNormal, VeskMutexTypeRecursive };

struct VeskMutex;

VeskMutex* vesk_mutex_alloc(VeskMutexType type);
void vesk_mutex_free(VeskMutex* mutex);
VeskStatus vesk_mutex_acquire(VeskMutex* mutex, VeskWait timeout);
VeskStatus vesk_mutex_release(VeskMutex* mutex);
VeskThreadId vesk_mutex_get_owner(VeskMutex* mutex);

namespace vesk {

class Mutex {
public:
    explicit Mutex(VeskMutexType type = VeskMutexTypeNormal) : mutex_{vesk_mutex_alloc(type)} {}

    bool acquire(VeskWait timeout = VeskWaitForever) const {
        return vesk_mutex_acquire(handle(), timeout) == VeskStatusOk;
    }

    void release() const { vesk_check(vesk_mutex_release(handle()) == VeskStatusOk); }
    VeskThreadId owner() const { return vesk_mutex_get_owner(handle()); }
    VeskMutex* handle() const { return mutex_.get(); }

private:
    Owned<VeskMutex, vesk_mutex_free> mutex_;
};

/// Holds a mutex for a scope. Not getting it within `timeout` is a fatal check.
class [[nodiscard]] Lock : Pinned {
public:
    explicit Lock(const Mutex& mutex, VeskWait timeout = VeskWaitForever) : mutex_{mutex} {
        vesk_check(mutex_.acquire(timeout));
    }
    ~Lock() { mutex_.release(); }

private:
    const Mutex& mutex_;
};

/// Holds a mutex for a scope if it could be had within `timeout`.
class [[nodiscard]] TryLock : Pinned {
public:
    TryLock(const Mutex& mutex, VeskWait timeout) : mutex_{mutex}, held_{mutex.acquire(timeout)} {}
    ~TryLock() {
        if (held_) mutex_.release();
    }

    explicit operator bool() const { return held_; }

private:
    const Mutex& mutex_;
    bool held_;
};

} // namespace vesk
