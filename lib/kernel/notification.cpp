#include "lib/kernel/kernel.h"

namespace kernel {

uint32_t Notification::set(uint32_t bits) {
    const Critical section;
    pending_ = true;
    waiter_.wake_one();
    return value_ |= bits;
}

std::optional<uint32_t> Notification::wait(uint32_t clear_mask, Tick timeout) {
    const Critical section;
    if (!waiter_.wait_until(section, timeout, [this] { return pending_; })) return {};
    const uint32_t value = value_;
    value_ &= ~clear_mask;
    pending_ = false;
    return value;
}

void Notification::reset() {
    const Critical section;
    value_ = 0;
    pending_ = false;
}

} // namespace kernel
