/// Named objects through which services find each other. Any thread.
#pragma once

#include "lib/vesk/base.h"

void vesk_record_init();

/// Publishes `data` and wakes whoever waits for it. The calling thread becomes the owner.
void vesk_record_create(const char* name, void* data);

/// Owner only. Blocks until every holder has closed the record.
void vesk_record_destroy(const char* name);

bool vesk_record_exists(const char* name);

/// Blocks until the record exists. The `_ex` form returns null when the time runs out.
void* vesk_record_open(const char* name);
void* vesk_record_open_ex(const char* name, VeskWait timeout);
void vesk_record_close(const char* name);

namespace vesk {

/// Holds a record open. `name` must outlive it.
template <class T>
class Record {
public:
    /// With a finite `timeout` the record may be empty afterwards.
    explicit Record(const char* name, VeskWait timeout = VeskWaitForever)
        : name_{name}, object_{static_cast<T*>(vesk_record_open_ex(name, timeout))} {}
    Record(Record&& other) : name_{other.name_}, object_{std::exchange(other.object_, nullptr)} {}
    ~Record() {
        if (object_) vesk_record_close(name_);
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    const char* name_;
    T* object_;
};

} // namespace vesk
