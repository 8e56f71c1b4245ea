/// What `fetch` and its classes know of each other.
#pragma once

#include "applications/services/js_runner/bindings/bindings.h"
#include "lib/fetch/fetch.h"
#include "lib/http/http_headers.h"

inline constexpr char kJsFetchTag[] = "JsFetch";
inline constexpr char kJsOutOfMemory[] = "Out of memory";

// Each defines a class. We keep the prototypes, because a script may replace the globals.

js::Value js_setup_headers();
void js_setup_request();
js::Value js_setup_response();

js::Value js_headers_alloc(const js::Value& prototype, const HttpHeaders& headers);

/// As `new Request(input, init)`.
js::Value js_request_alloc(const js::Value& prototype, const js::Value& input,
                           const js::Value& init);
/// Fills `out`, marker included, from a `Request` with a null prototype, or says why it cannot. The
/// URL, the headers and the body may have `max_size` bytes together.
std::optional<std::string> js_request_read(const js::Value& request, size_t max_size,
                                           FetchRequest& out);

/// Makes the result of a body method; may give the exception.
using BodyCollectedCallback = js::Value (*)(const js::String& bytes);

/// The body of a response on its way to its one consumer. Lives in the script's memory, for as long
/// as its transfer runs or an object of the script's leads to it.
class JsBody {
public:
    using Ptr = std::shared_ptr<JsBody>;

    explicit JsBody(Fetch* client) : client_{client} {}

    // The transfer's side.

    /// Whether somebody is waiting for data, or could if `is_reachable`.
    bool is_wanted(bool is_reachable) const;
    size_t unread_size() const { return unread_size_; }
    void append(std::string_view data);
    /// Only the first end counts. Null is success.
    void end(const char* error);
    void drop_data();
    void forget_client() { client_ = nullptr; }

    // The script's side.

    bool is_used() const { return consumer_ != Consumer::NotYet; }
    bool is_being_read() const { return is_used() && consumer_ != Consumer::Done; }
    /// These two begin the consumption, and give the promise for its end.
    js::Value collect(BodyCollectedCallback on_body_collected);
    js::Value open_stream();
    js::Value read();
    void cancel();

private:
    enum class Consumer { NotYet, Collector, Stream, Done };

    void feed_data_sink();
    void finish_collecting();
    void close_stream(const js::Value& error);

    Fetch* client_;
    js::List<js::String> chunks_;
    size_t unread_size_ = 0;
    bool has_ended_ = false;
    js::Value error_; ///< A string, after a failure.

    Consumer consumer_ = Consumer::NotYet;
    BodyCollectedCallback on_body_collected_ = nullptr;
    std::optional<js::Promise> outcome_;
    js::List<js::Promise> reads_;
};

struct JsResponseParts {
    uint32_t status;
    std::string_view status_text;
    std::string_view url;
    js::Value headers;
    JsBody::Ptr body;
};

js::Value js_response_alloc(const js::Value& prototype, const JsResponseParts& parts);
