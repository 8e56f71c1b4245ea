/// The core runtime. Each part has a plain interface over an opaque type and, in namespace `vesk`,
/// a form that owns the object; ordinary code uses the latter. Time-outs are in ticks of 1 ms.
/// Misuse, such as a null object or a call from the wrong thread, is a fatal check.
#pragma once

#include <cinttypes>

#include "lib/vesk/base.h"
#include "lib/vesk/call_queue.h"
#include "lib/vesk/check.h"
#include "lib/vesk/event_flag.h"
#include "lib/vesk/event_loop.h"
#include "lib/vesk/kernel.h"
#include "lib/vesk/log.h"
#include "lib/vesk/memmgr.h"
#include "lib/vesk/message_queue.h"
#include "lib/vesk/mutex.h"
#include "lib/vesk/pubsub.h"
#include "lib/vesk/record.h"
#include "lib/vesk/semaphore.h"
#include "lib/vesk/state.h"
#include "lib/vesk/stream_buffer.h"
#include "lib/vesk/string.h"
#include "lib/vesk/thread.h"
#include "lib/vesk/thread_list.h"
#include "lib/vesk/timer.h"

/// Prepares the thread reaper, the log and the records. From `main`, before anything else.
void vesk_init();

/// Starts the scheduler. Returns only if that fails.
void vesk_run();

/// Turns the calling thread into the thread reaper.
[[noreturn]] void vesk_background();
