/// The thread through which all file access goes. Its clients use "lib/storage/storage.h".
#pragma once

#include "lib/storage/storage.h"

/// Starts the card and mounts what it can; the calling thread becomes the storage thread.
Storage* storage_app_alloc();

/// Publishes the record "storage" and serves requests, one at a time, until the shutdown.
[[noreturn]] void storage_serve(Storage* storage);

/// The service's entry: both of the above, with the shutdown tied to the power service's event.
int32_t storage_srv(void* context);
