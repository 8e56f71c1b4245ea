/// A blocking HTTP/1.0 client, plain or over TLS, that streams the response to callbacks.
///
/// It sends one request on each connection, follows no redirects and leaves the status code to the
/// caller. The response head must be there within 5 s, and the body may pause for as long. A head
/// longer than `kFetchMaxHeadSize` is refused, and a request may ask for a least rate of the body.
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
/// Of the response head, from the status line to the empty line.
inline constexpr size_t kFetchMaxHeadSize = 8 * 1024;
/// Of each body piece handed to the rx-data callback.
inline constexpr size_t kFetchMaxPieceSize = 4096;
/// The most that the receive buffer of a run holds, for the moment in which it grows to take a
/// head of the largest size: the old buffer and the new one.
inline constexpr size_t kFetchMaxReceiveBuffering = 2 * kFetchMaxHeadSize - kFetchMaxPieceSize;

/// Each window of the body, from the end of the head on, must bring `bytes`; the run otherwise ends
/// with the error "Transfer too slow". For transfers that nobody watches.
struct FetchLeastRate {
    size_t bytes = 0;
    uint32_t window_ms = 0;
};
/// About 270 bytes a second, which any link that still works can carry.
inline constexpr FetchLeastRate kFetchLeastRate{.bytes = 8 * 1024, .window_ms = 30000};

enum FetchStatus : uint8_t { FetchStatusOk, FetchStatusError, FetchStatusAborted };

/// A line break or NUL in any part of the head, or a blank in the method or the URL, is an error.
struct FetchRequest {
    std::string url;
    std::string method = "GET";
    /// At most `kFetchMaxHeaders` lines of "Key: value", without line ends.
    std::vector<std::string> headers;
    std::string body;
    TlsConfig tls_config;
    /// None by default: a script may well follow a stream that pauses.
    FetchLeastRate least_rate;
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
