/// A blocking HTTP/1.0 client, plain or over TLS, that streams the response to callbacks.
///
/// It sends one request on each connection, follows no redirects and leaves the status code to the
/// caller. The response head must be there within 5 s, and the body may pause for as long.
#pragma once

#include "lib/toolbox/tls_config.h"
#include "lib/vesk/base.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kFetchMaxHeaders = 12;

enum FetchStatus : uint8_t { FetchStatusOk, FetchStatusError, FetchStatusAborted };

/// A line break or NUL in any part of the head, or a blank in the method or the URL, is an error.
struct FetchRequest {
    std::string url;
    std::string method = "GET";
    /// At most `kFetchMaxHeaders` lines of "Key: value", without line ends.
    std::vector<std::string> headers;
    std::string body;
    TlsConfig tls_config;
};

struct FetchProgress {
    size_t total_download_size = 0;
    size_t received_download_size = 0;
    uint32_t speed_bytes_per_sec = 0;
    bool has_total_download_size = false;
};

// All four run inside `fetch_run`, and their arguments are valid only during the call.

/// A piece of the body.
using FetchRxDataCallback = std::function<void(std::string_view data)>;
/// The raw head, from the status line to the empty line; "lib/http" parses it.
using FetchHeaderCallback = std::function<void(std::string_view head)>;
/// At most once in a run.
using FetchErrorCallback = std::function<void(const char* text)>;
/// Every 96 reads, and when the connection has closed.
using FetchProgressCallback = std::function<void(const FetchProgress& progress)>;

struct Fetch;

Fetch* fetch_alloc();
/// Not during a run.
void fetch_free(Fetch* fetch);
using FetchPtr = vesk::Owned<Fetch, fetch_free>;

void fetch_set_rx_data_callback(Fetch* fetch, FetchRxDataCallback callback);
void fetch_set_header_callback(Fetch* fetch, FetchHeaderCallback callback);
void fetch_set_error_callback(Fetch* fetch, FetchErrorCallback callback);
void fetch_set_progress_callback(Fetch* fetch, FetchProgressCallback callback);

/// Performs the request on the calling thread, which must not be running a Mongoose manager.
FetchStatus fetch_run(Fetch* fetch, const FetchRequest* request);

/// Aborts the run in progress, within a second, or else the next one. Any thread, or a callback.
void fetch_stop(Fetch* fetch);
/// Takes back a stop that no run has honoured.
void fetch_clear_stop(Fetch* fetch);
