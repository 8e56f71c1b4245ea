/// Downloads a URL into a file, on a thread of its own that also runs the callbacks.
///
/// After `FetchStatusOk` the file is complete and closed. After anything else it is gone, and a
/// response whose status is not 2xx is an error.
#pragma once

#include "lib/fetch/fetch.h"

using FetchLoaderProgressCallback = FetchProgressCallback;
/// "Connecting to server...", and the text of an error.
using FetchLoaderStateCallback = std::function<void(const char* text)>;
/// Once for each start. From then on, even inside it, the loader may be started again or freed.
using FetchLoaderDoneCallback = std::function<void(FetchStatus status)>;

struct FetchLoader;

FetchLoader* fetch_loader_alloc();
/// Not between a start and its done callback.
void fetch_loader_free(FetchLoader* loader);
using FetchLoaderPtr = vesk::Owned<FetchLoader, fetch_loader_free>;

void fetch_loader_set_progress_callback(FetchLoader* loader, FetchLoaderProgressCallback callback);
void fetch_loader_set_state_callback(FetchLoader* loader, FetchLoaderStateCallback callback);
void fetch_loader_set_done_callback(FetchLoader* loader, FetchLoaderDoneCallback callback);
/// A body that grows beyond `max_size` bytes ends the download with the error "File too large";
/// 0, the default, sets no limit. Not between a start and its done callback.
void fetch_loader_set_max_size(FetchLoader* loader, size_t max_size);

/// Returns at once. The folders above `file_path` are created.
void fetch_loader_start(FetchLoader* loader, const char* remote_url, const char* file_path);

/// Any thread. Does nothing to a later start.
void fetch_loader_stop(FetchLoader* loader);
