/// `Request`, and the checks that stand between one and the network.
#include "applications/services/js_runner/bindings/fetch_i.h"

#include "lib/toolbox/text.h"

#include <mongoose.h>

#include <algorithm>

namespace {

/// By this header the web server tells a script's request, and holds it to its allow-list.
constexpr char kMarkerName[] = "X-kelmostrip-fetch";
constexpr char kMarkerValue[] = "js";

constexpr const char* kProperties[]{"url", "method", "headers", "body", "dispatcher"};
constexpr std::string_view kMethods[]{"GET",  "POST",    "PUT",     "PATCH", "DELETE",
                                      "HEAD", "OPTIONS", "CONNECT", "TRACE"};
constexpr char kUrlCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                  "-._~:/?#[]@!$&'()*+,;=%";
/// The device's shell would take the lines of a request for commands, under whatever name or
/// address it was reached.
constexpr uint16_t kShellPort = 23;

struct RequestNative {};

/// False on an exception.
bool js_copy_property(const js::Value& from, const js::Value& to, const char* name) {
    const js::Value is_present = from.has(name);
    if (is_present.is_exception()) return false;
    if (!is_present.is_truthy()) return true;
    const js::Value value = from.get(name);
    if (value.is_exception()) return false;
    to.define(name, value);
    return true;
}

bool copy_properties(const js::Value& from, const js::Value& to) {
    return std::all_of(std::begin(kProperties), std::end(kProperties),
                       [&](const char* name) { return js_copy_property(from, to, name); });
}

/// Undefined as soon as a link is missing; may give the exception.
js::Value js_object_get_nested_property(js::Value value, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (value.is_exception()) break;
        value = value.is_object() ? value.get(name) : js::Value{};
    }
    return value;
}

bool contains_ignoring_case(std::string_view text, std::string_view part) {
    for (; text.size() >= part.size(); text.remove_prefix(1)) {
        if (text_equal_ignoring_case(text.substr(0, part.size()), part)) return true;
    }
    return false;
}

/// With these, a body could pass for a second request, and that one would have no marker.
bool is_framing_header(std::string_view line) {
    const std::string_view name = text_trim(line.substr(0, line.find(':')));
    return text_equal_ignoring_case(name, "Content-Length") ||
           text_equal_ignoring_case(name, "Transfer-Encoding");
}

/// Each step answers false when it has set `refusal`.
class RequestReader {
public:
    RequestReader(const js::Value& request, size_t max_size, FetchRequest& out)
        : request_{request}, room_{max_size}, out_{out} {}

    bool read() {
        return read_url() && read_method() && read_dispatcher() && read_headers() && read_body();
    }

    std::string refusal;

private:
    bool refuse(std::string reason) {
        refusal = std::move(reason);
        return false;
    }

    bool refuse_with_exception() {
        return refuse(js::describe(js::take_exception()).value_or("Invalid request"));
    }

    bool make_room(size_t size) {
        if (size > room_) return refuse(kJsOutOfMemory);
        room_ -= size;
        return true;
    }

    /// Nothing if it is absent. The request has no prototype, so this runs no script code.
    std::optional<js::Value> property(const char* name) const {
        return request_.has(name).is_truthy() ? std::optional{request_.get(name)} : std::nullopt;
    }

    bool read_url() {
        const js::Value value = request_.get("url");
        if (!value.is_string()) return refuse("URL is not a string");
        const js::Text url{value};
        if ((*url).find_first_not_of(kUrlCharacters) != std::string_view::npos) {
            return refuse("Invalid URL");
        }
        if (!make_room((*url).size())) return false;
        out_.url = *url;
        return mg_url_port(out_.url.c_str()) != kShellPort || refuse("Invalid URL");
    }

    bool read_method() {
        const std::optional<js::Value> value = property("method");
        if (!value) return true;
        if (!value->is_string()) return refuse("Method is not a string");
        const js::Text method{*value};
        const auto matches = [&](auto known) { return text_equal_ignoring_case(known, *method); };
        if (std::none_of(std::begin(kMethods), std::end(kMethods), matches)) {
            return refuse("Invalid method");
        }
        out_.method = *method;
        return true;
    }

    bool read_dispatcher() {
        const js::Value value =
            js_object_get_nested_property(request_, {"dispatcher", "connect", "useDeviceKey"});
        if (value.is_exception()) return refuse_with_exception();
        if (value.is_truthy()) out_.tls_config.client_cert_info.type = TlsClientCertTypeDevice;
        return true;
    }

    bool read_headers() {
        if (const std::optional<js::Value> headers = property("headers")) {
            if (!headers->is_object()) return refuse("Headers is not an object");
            const std::optional<js::Vector<js::Value>> names = headers->keys();
            if (!names) return refuse_with_exception();
            for (const js::Value& name : *names) {
                if (out_.headers.size() == kFetchMaxHeaders - 1) break;
                const js::Value value = headers->get(name);
                if (value.is_exception()) return refuse_with_exception();
                if (!add_header(*js::Text{name}, value)) return false;
            }
        }
        if (!has_marker_) add_marker();
        return true;
    }

    bool add_header(std::string_view name, const js::Value& given) {
        const js::Text value{given};
        if (!value) {
            js::take_exception();
            return true;
        }
        if (name.find_first_of("\r\n:") != name.npos ||
            (*value).find_first_of("\r\n") != name.npos) {
            return refuse("Invalid header");
        }
        if (contains_ignoring_case(name, kMarkerName)) {
            if (has_marker_) {
                VESK_LOG_W(kJsFetchTag, "%s header duplication", kMarkerName);
            } else {
                VESK_LOG_W(kJsFetchTag, "%s header override", kMarkerName);
                add_marker();
            }
            return true;
        }
        if (!make_room(name.size() + (*value).size())) return false;
        out_.headers.push_back(std::string{name}.append(": ").append(*value));
        return true;
    }

    void add_marker() {
        out_.headers.push_back(vesk::format("%s: %s", kMarkerName, kMarkerValue));
        has_marker_ = true;
    }

    bool read_body() {
        const std::optional<js::Value> value = property("body");
        if (!value) return true;
        const js::Text body{*value};
        if (!body) {
            js::take_exception();
            return refuse("Body is not a string");
        }
        if (!make_room((*body).size())) return false;
        out_.body = *body;
        // The client states the length itself.
        if (!out_.body.empty()) std::erase_if(out_.headers, is_framing_header);
        return true;
    }

    const js::Value& request_;
    size_t room_;
    FetchRequest& out_;
    bool has_marker_ = false;
};

} // namespace

js::Value js_request_alloc(const js::Value& prototype, const js::Value& input,
                           const js::Value& init) {
    if (!init.is_undefined() && !init.is_null() && !init.is_object()) {
        return js::throw_type_error("Invalid parameter");
    }
    const js::Value request = js::wrap(RequestNative{}, prototype);
    if (input.is_string()) {
        request.define("url", input);
    } else if (!input.native<RequestNative>()) {
        return js::throw_type_error("Invalid URL");
    } else if (!copy_properties(input, request)) {
        return js::exception();
    }
    return !init.is_object() || copy_properties(init, request) ? request : js::exception();
}

std::optional<std::string> js_request_read(const js::Value& request, size_t max_size,
                                           FetchRequest& out) {
    RequestReader reader{request, max_size, out};
    return reader.read() ? std::nullopt : std::optional{reader.refusal};
}

void js_setup_request() {
    const js::Handler construct = [](const js::Call& call) {
        return js_request_alloc(call.self, call[0], call[1]);
    };
    js::define_class("Request", construct, 1);
}
