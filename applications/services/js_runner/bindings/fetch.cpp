/// `fetch`. Each request runs on a thread of its own, which hands what it receives to the app's.
#include "applications/services/js_runner/bindings/fetch_i.h"

#include "lib/http/http_response.h"

namespace {

constexpr size_t kStackSize = 10240;
constexpr char kClosed[] = "Connection closed unexpectedly";

/// An event holds at most a head or a piece of body, so the queue adds a bounded amount to the
/// requests' own: 32 of those at most.
constexpr size_t kEventQueueSize = 32;

// What the requests of an app may take of the system's heap together, and what each one is
// reckoned at: its thread's stack, the client's receive buffer at its largest, and its connection.
// Its text is held by the request, by the client and, if it is local, by the server.
constexpr size_t kHeapAllowance = 512 * 1024;
constexpr size_t kRequestCost = kStackSize + kFetchMaxReceiveBuffering + 4 * 1024;
constexpr size_t kTlsCost = 48 * 1024;
constexpr size_t kCopiesOfText = 3;

size_t cost_of(const FetchRequest& request) {
    size_t text = request.url.size() + request.body.size();
    for (const std::string& line : request.headers) text += line.size();
    return kRequestCost + kCopiesOfText * text + (request.url.starts_with("http:") ? 0 : kTlsCost);
}

HttpResponse read_head(std::string_view head) {
    if (const std::optional<HttpResponse> response = http_response_parse(head)) return *response;
    VESK_LOG_E(kJsFetchTag, "Failed to parse response");
    return {http_response_parse_status(head).value_or(0)};
}

/// One request, until its thread has ended.
struct JsFetch {
    FetchRequest request;
    std::optional<js::Promise> promise; ///< Until there is a response or an error.
    JsBody::Ptr body;                   ///< From the response on.
    const FetchPtr client{fetch_alloc()};
    std::optional<vesk::Thread> thread;

    void fail(const char* error) {
        if (const auto pending = std::exchange(promise, std::nullopt)) pending->reject(error);
        if (body) body->end(error);
    }
};

/// The thread then ends, and reports that as usual.
void js_fetch_abort(JsFetch& fetch) {
    fetch_stop(fetch.client.get());
}

class JsRunnerAppFetch : public JsBinding {
public:
    explicit JsRunnerAppFetch(JsRunnerApp& app) : app_{app} {
        js_setup_request();
        js::global().define("fetch", js::bound<&JsRunnerAppFetch::fetch>(this));
    }

    bool is_busy() const override { return !fetches_.empty(); }

    void abort() override {
        for (JsFetch& fetch : fetches_) js_fetch_abort(fetch);
    }

private:
    using EventHandler = void (JsRunnerAppFetch::*)(JsFetch& fetch, const std::string& data);

    js::Value fetch(const js::Call& call) {
        if (call.count() == 0) {
            return js::Promise::rejected("At least 1 argument required, but only 0 passed");
        }
        const js::Value source = js_request_alloc(nullptr, call[0], call[1]);
        if (source.is_exception()) return js::Promise::rejected(js::take_exception());

        // Reading a request can run script code, and that can begin to read another.
        if (std::exchange(is_reading_request_, true)) return js::Promise::rejected(kJsOutOfMemory);
        FetchRequest request;
        const auto refusal = js_request_read(source, kHeapAllowance / kCopiesOfText, request);
        is_reading_request_ = false;
        if (refusal) return js::Promise::rejected(std::string_view{*refusal});

        size_t cost = cost_of(request);
        for (const JsFetch& other : fetches_) cost += cost_of(other.request);
        if (cost > kHeapAllowance) return js::Promise::rejected(kJsOutOfMemory);

        const js::Promise promise;
        if (!promise.value().is_exception()) start(std::move(request), promise);
        return promise.value();
    }

    void start(FetchRequest request, const js::Promise& promise) {
        JsFetch& fetch = fetches_.emplace_back();
        fetch.request = std::move(request);
        fetch.promise = promise;
        fetch.thread.emplace("Fetch", kStackSize, [this, &fetch] { transfer(fetch); }).start();
    }

    /// On the request's thread.
    void transfer(JsFetch& fetch) {
        Fetch* const client = fetch.client.get();
        fetch_set_header_callback(
            client, [&](auto head) { relay(&JsRunnerAppFetch::on_head, fetch, head); });
        fetch_set_rx_data_callback(
            client, [&](auto data) { relay(&JsRunnerAppFetch::on_data, fetch, data); });
        fetch_set_error_callback(
            client, [&](auto text) { relay(&JsRunnerAppFetch::on_error, fetch, text); });
        const bool is_complete = fetch_run(client, &fetch.request) == FetchStatusOk;
        relay(&JsRunnerAppFetch::on_exit, fetch, is_complete ? "" : kClosed);
    }

    /// Has `handler` run on the app's thread, and stalls while that is behind.
    void relay(EventHandler handler, JsFetch& fetch, std::string_view data) {
        event_queue_.post([this, handler, &fetch, copy = std::string{data}] {
            (this->*handler)(fetch, copy);
            app_.after_callback();
        });
    }

    void on_head(JsFetch& fetch, const std::string& head) {
        const std::optional<js::Promise> promise = std::exchange(fetch.promise, std::nullopt);
        if (!promise) return VESK_LOG_E(kJsFetchTag, "Unexpected headers");

        const HttpResponse response = read_head(head);
        HttpHeaders headers;
        if (!http_headers_parse(&headers, response.headers)) headers.clear();

        fetch.body = std::allocate_shared<JsBody>(js::Allocator<JsBody>{}, fetch.client.get());
        promise->resolve(js_response_alloc(
            response_prototype_, {response.status, response.status_text, fetch.request.url,
                                  js_headers_alloc(headers_prototype_, headers), fetch.body}));
    }

    void on_data(JsFetch& fetch, const std::string& data) {
        if (!fetch.body || !fetch.body->is_wanted(fetch.body.use_count() > 1)) return;
        // The script must also have room for the text or array that it will make of all this.
        if (app_.engine().has_room(fetch.body->unread_size() + 2 * data.size())) {
            return fetch.body->append(data);
        }
        js_fetch_abort(fetch);
        fetch.body->drop_data();
        fetch.fail(kJsOutOfMemory);
    }

    void on_error(JsFetch& fetch, const std::string& text) { fetch.fail(text.c_str()); }

    void on_exit(JsFetch& fetch, const std::string& error) {
        if (fetch.body) {
            fetch.body->forget_client();
            fetch.body->end(error.empty() ? nullptr : error.c_str());
        } else {
            fetch.fail(kClosed);
        }
        fetches_.remove_if([&fetch](const JsFetch& other) { return &other == &fetch; });
    }

    JsRunnerApp& app_;
    const js::Value headers_prototype_ = js_setup_headers();
    const js::Value response_prototype_ = js_setup_response();
    vesk::CallQueue event_queue_{app_.loop(), kEventQueueSize};
    std::list<JsFetch> fetches_;
    bool is_reading_request_ = false;
};

} // namespace

std::unique_ptr<JsBinding> js_setup_fetch(JsRunnerApp& app) {
    return std::make_unique<JsRunnerAppFetch>(app);
}
