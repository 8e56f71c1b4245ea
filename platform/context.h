/// Execution contexts: the register sets and stacks between which the kernel switches.
#pragma once

#include <cstddef>
#include <span>

namespace platform::context {

struct Context;

/// Prepares a context that will run `entry(argument)` on `stack`. `entry` must not return.
Context* create(std::span<std::byte> stack, void (*entry)(void*), void* argument);

/// Discards a context other than the running one, without unwinding it.
void destroy(Context* context);

/// Names the context into which the running PendSV exception returns.
void select(Context* context);

/// The fewest bytes that were ever unused on the context's stack.
size_t stack_watermark(const Context* context);

/// The bytes of the running context's stack that lie below the caller.
size_t stack_left();

} // namespace platform::context
