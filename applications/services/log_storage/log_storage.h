/// Keeps the last 16 KiB of each processor's log in memory (record "log_storage").
///
/// Any thread; every call blocks until the service has done it.
#pragma once

#include <cstdint>

inline constexpr char kLogStorageDefaultPath[] = "/ext/log.txt";

struct LogStorage;

int32_t log_storage_srv(void* arg);

/// Writes the device information and both logs to `path`, or to the default path when it is null.
bool log_storage_dump(LogStorage* instance, const char* path);

/// Gives up USART2, on which the co-processor's log arrives, until resumed. Suspensions nest.
void log_storage_suspend_remote(LogStorage* instance);
void log_storage_resume_remote(LogStorage* instance);
