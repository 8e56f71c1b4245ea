/*
 * Works out a timer's updates and compare matches from its start time and the clock instead of
 * counting. The compare flag is not stored either: it is set if a match fell between the last
 * clearing and now. An event is scheduled only for the next match while the compare interrupt is
 * on, and its callback is the same update that sets the interrupt line.
 */
#include "sim/mcu/tim.h"

#include <algorithm>

#include "sim/core/cpu.h"

namespace sim {

Tim::Tim(Peripheral peripheral, std::optional<platform::nvic::Line> line)
    : peripheral_{peripheral}, line_{line} {
    on_peripheral_reset(peripheral, [this] {
        config = {};
        channels = {};
        main_output = false;
        // The timer counts as stopped before the interrupt is switched off, so the update finds no
        // match, lowers the line and cancels the event.
        started_ = kNever;
        set_compare_interrupt(false);
    });
}

Time Tim::counts(uint32_t count) const {
    return Time{count} * config.prescaler * 1_s / system_clock_hz();
}

Time Tim::next_update(unsigned every) const {
    const Time cycle = period() * every;
    // With a period of 10 and `every` 3, a timer started at 0 gives 90 at time 65, and also at 60:
    // the result is always later than now. The timer must be running and the cycle not zero.
    return now() + cycle - (now() - started_) % cycle;
}

bool Tim::drives_pin(unsigned number) const {
    const platform::tim::Channel& channel = channels.at(number - 1);
    // A compare value of zero or of the whole period and more gives a constant level, which is no
    // pulse. TIM8 also needs its main output on.
    return channel.mode == platform::tim::Mode::Pwm1 &&
           channel.output != platform::tim::Output::None && channel.compare != 0 &&
           channel.compare < config.period && (main_output || peripheral_ != Peripheral::Tim8);
}

void Tim::start() {
    // Starting a running timer changes nothing, so its phase is kept.
    if (running() || !is_clocked(peripheral_)) return;
    started_ = flag_cleared_ = now();
    update_interrupt();
    if (on_start) on_start();
}

Time Tim::first_compare_after(Time time) const {
    if (!running() || channels[0].compare >= config.period) return kNever;
    const Time first = started_ + counts(channels[0].compare);
    // Strictly later than `time`. Started at 0 with compare 3 and period 10, time 2 gives 3, time
    // 3 gives 13 and time 14 gives 23.
    return time < first ? first : time + period() - (time - first) % period();
}

bool Tim::compare_flag() const {
    return first_compare_after(flag_cleared_) <= now();
}

void Tim::clear_compare_flag() {
    flag_cleared_ = now();
    update_interrupt();
}

void Tim::set_compare_interrupt(bool enabled) {
    compare_interrupt_ = enabled;
    update_interrupt();
}

void Tim::update_interrupt() {
    // Once a match is due, it stays due until the flag is cleared. The line stays up meanwhile and
    // nothing is scheduled; clearing the flag finds the next match.
    const Time due = compare_interrupt_ ? first_compare_after(flag_cleared_) : kNever;
    if (line_) cpu::set_interrupt(*line_, due <= now());
    if (due > now() && due != kNever) {
        compare_.start_at(due);
    } else {
        compare_.stop();
    }
}

} // namespace sim

namespace platform::tim {
namespace {

sim::Tim& model(Instance timer) {
    auto& timers = sim::get<sim::Timers>();
    return timer == Instance::Tim5 ? timers.tim5 : timers.tim8;
}

} // namespace

void configure(Instance timer, const Config& config) {
    const sim::Access access;
    model(timer).config = config;
}

void configure_channel(Instance timer, unsigned number, const Channel& channel) {
    const sim::Access access;
    // Channels count from 1; at() throws for 0 and for numbers above 4.
    model(timer).channels.at(number - 1) = channel;
}

void enable_main_output(Instance timer) {
    const sim::Access access;
    model(timer).main_output = true;
}

void start(Instance timer) {
    const sim::Access access;
    model(timer).start();
}

bool compare1_flag(Instance timer) {
    const sim::Poll poll;
    return model(timer).compare_flag();
}

void clear_compare1_flag(Instance timer) {
    const sim::Access access;
    model(timer).clear_compare_flag();
}

void set_compare1_interrupt(Instance timer, bool enabled) {
    const sim::Access access;
    model(timer).set_compare_interrupt(enabled);
}

bool is_compare1_interrupt_enabled(Instance timer) {
    const sim::Access access;
    return model(timer).compare_interrupt();
}

} // namespace platform::tim
