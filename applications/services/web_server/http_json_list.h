/// A reply of the form {"key":[...]}, whose length is not ours to choose. It is kept as text, since
/// a tree takes many times the room, and gives up before it exhausts the heap.
#pragma once

#include "applications/services/web_server/http_connection.h"

class HttpJsonList {
public:
    explicit HttpJsonList(std::string_view key) : text_{"{" + Json{key}.print() + ":["} {}

    void push(JsonView element) {
        // The text is copied when it grows, and again into the send buffer.
        is_complete_ = is_complete_ && http_heap_can_spare(2 * text_.size());
        if (is_complete_) text_.append(text_.ends_with('[') ? "" : ",").append(element.print());
    }

    /// 200 with the list and `line_end`, or 508.
    void reply(HttpConnection& http, const char* headers, std::string_view line_end = "") {
        if (!is_complete_) return http.reply_overloaded();
        http.reply(200, headers, text_.append("]}").append(line_end));
    }

private:
    std::string text_;
    bool is_complete_ = true;
};
