/// Writes the JSON objects that the panel port answers with.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Collects the members in `text_` without the outer braces, which `json` adds, so a report can
// still grow after it has been read. A key that is added twice appears twice.
class Report {
public:
    template <class T>
    Report& add(std::string_view key, const T& value) {
        text_ += (text_.empty() ? "" : ",") + encode(key) + ':' + encode(value);
        return *this;
    }

    std::string json() const { return '{' + text_ + '}'; }

private:
    static std::string encode(std::string_view text);
    // Without this overload a string literal would convert to `bool` and come out as `true`.
    static std::string encode(const char* text) { return encode(std::string_view{text}); }
    static std::string encode(bool value) { return value ? "true" : "false"; }
    static std::string encode(double value);
    static std::string encode(const Report& object) { return object.json(); }

    template <std::integral T>
    static std::string encode(T value) {
        return std::to_string(value);
    }

    template <class T>
    static std::string encode(const std::vector<T>& items) {
        std::string text;
        // Even an empty string encodes to two quotes, so `text` is empty only before the first
        // item.
        for (const T& item : items) text += (text.empty() ? "" : ",") + encode(item);
        return '[' + text + ']';
    }

    std::string text_;
};

} // namespace sim
