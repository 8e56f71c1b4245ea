/// Settling a promise can run script code that comes back here, so the state always changes first.
#include "applications/services/js_runner/bindings/fetch_i.h"

bool JsBody::is_wanted(bool is_reachable) const {
    if (has_ended_ || consumer_ == Consumer::Done) return false;
    return is_reachable || consumer_ == Consumer::Collector || !reads_.empty();
}

void JsBody::append(std::string_view data) {
    chunks_.emplace_back(data);
    unread_size_ += data.size();
    feed_data_sink();
}

void JsBody::end(const char* error) {
    if (std::exchange(has_ended_, true)) return;
    if (error) error_ = error;
    feed_data_sink();
}

void JsBody::drop_data() {
    chunks_.clear();
    unread_size_ = 0;
}

js::Value JsBody::collect(BodyCollectedCallback on_body_collected) {
    const js::Value promise = outcome_.emplace().value();
    if (promise.is_exception()) return promise;
    consumer_ = Consumer::Collector;
    on_body_collected_ = on_body_collected;
    feed_data_sink();
    return promise;
}

js::Value JsBody::open_stream() {
    const js::Value promise = outcome_.emplace().value();
    if (!promise.is_exception()) consumer_ = Consumer::Stream;
    return promise;
}

js::Value JsBody::read() {
    if (consumer_ != Consumer::Stream) return js::Promise::resolved(js::iterator_result({}, true));
    const js::Promise promise;
    if (!promise.value().is_exception()) {
        reads_.push_back(promise);
        feed_data_sink();
    }
    return promise.value();
}

void JsBody::cancel() {
    if (client_) fetch_stop(client_);
    drop_data();
    if (consumer_ == Consumer::Stream) return close_stream({});
    consumer_ = Consumer::Done;
}

void JsBody::feed_data_sink() {
    if (consumer_ == Consumer::Collector && has_ended_) return finish_collecting();
    while (!reads_.empty() && !chunks_.empty()) {
        const js::Promise read = reads_.front();
        const js::Value bytes = js::uint8_array(chunks_.front());
        unread_size_ -= chunks_.front().size();
        reads_.pop_front();
        chunks_.pop_front();
        read.resolve(js::iterator_result(bytes, false));
    }
    if (!reads_.empty() && has_ended_) close_stream(error_);
}

void JsBody::finish_collecting() {
    consumer_ = Consumer::Done;
    const js::Promise outcome = *std::exchange(outcome_, std::nullopt);
    js::String bytes;
    bytes.reserve(unread_size_);
    for (const js::String& chunk : chunks_) bytes += chunk;
    drop_data();
    if (!error_.is_undefined()) return outcome.reject(error_);

    const js::Value result = on_body_collected_(bytes);
    js::String{}.swap(bytes);
    if (result.is_exception()) return outcome.reject(js::take_exception());
    outcome.resolve(result);
}

/// Reads are never rejected: the last one carries the error text as its value.
void JsBody::close_stream(const js::Value& error) {
    consumer_ = Consumer::Done;
    const js::Promise closed = *std::exchange(outcome_, std::nullopt);
    const js::List<js::Promise> reads = std::exchange(reads_, {});
    if (error.is_undefined()) {
        closed.resolve({});
    } else {
        closed.reject("cancelled");
    }
    for (const js::Promise& read : reads) read.resolve(js::iterator_result(error, true));
}
