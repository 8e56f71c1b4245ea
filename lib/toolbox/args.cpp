#include "lib/toolbox/args.h"

#include "lib/toolbox/strint.h"
#include "lib/toolbox/text.h"
#include "lib/vesk/check.h"

#include <algorithm>

namespace {

void drop_and_trim(std::string* args, size_t count) {
    *args = std::string{text_trim(std::string_view{*args}.substr(count))};
}

/// Cuts a text into terminated tokens, in place.
class Tokenizer {
public:
    explicit Tokenizer(std::string& text) : text_{text} {}

    /// '\0' at the end.
    char peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }
    void advance() { ++position_; }
    void skip(std::string_view characters) {
        position_ = std::min(text_.find_first_not_of(characters, position_), text_.size());
    }

    /// Null when a closing quote is missing.
    const char* take_value() {
        const char first = peek();
        const bool is_quoted = first == '"' || first == '\'';
        const size_t begin = position_ + is_quoted;
        const size_t end = is_quoted
                               ? text_.find(first, begin)
                               : std::min(text_.find_first_of(kTextBlanks, begin), text_.size());
        if (end == std::string::npos) return nullptr;
        text_[end] = '\0';
        position_ = end + 1;
        return &text_[begin];
    }

private:
    std::string& text_;
    size_t position_ = 0;
};

bool parse_option(Tokenizer& tokens, std::string_view opts, const OptionCallback& callback) {
    tokens.advance();
    const char letter = tokens.peek();
    const size_t index = opts.find(letter);
    if (index == opts.npos || letter == ':' || letter == '"' || letter == '\'') return false;
    tokens.advance();

    const char* value = nullptr;
    if (opts.substr(index + 1).starts_with(':')) {
        tokens.skip(" ");
        if (tokens.peek() == '\0' || tokens.peek() == '-') return false;
        value = tokens.take_value();
        if (!value) return false;
    } else {
        tokens.advance(); // Whatever follows the letter ends the token.
    }
    callback(letter, value);
    return true;
}

} // namespace

size_t args_get_first_word_length(const std::string* args) {
    return std::min(args->find(' '), args->size());
}

bool args_read_string_and_trim(std::string* args, std::string* word) {
    const size_t length = args_get_first_word_length(args);
    if (length == 0) return false;
    *word = args->substr(0, length);
    drop_and_trim(args, length);
    return true;
}

bool args_read_probably_quoted_string_and_trim(std::string* args, std::string* word) {
    if (args->size() < 2 || !args->starts_with('"')) return args_read_string_and_trim(args, word);
    const size_t closing = args->find('"', 1);
    if (closing == std::string::npos) return false;
    *word = args->substr(1, closing - 1);
    drop_and_trim(args, closing + 1);
    return true;
}

bool args_read_int_and_trim(std::string* args, int* value) {
    const size_t length = args_get_first_word_length(args);
    int32_t number = 0;
    if (length == 0 || strint_to_int32(args->c_str(), nullptr, &number, 0) != StrintParseNoError) {
        return false;
    }
    *value = number;
    drop_and_trim(args, length);
    return true;
}

bool parse_args(std::string* args, const char* opts, const OptionCallback& callback) {
    vesk_check(args && opts && callback);
    Tokenizer tokens{*args};
    for (tokens.skip(kTextBlanks); tokens.peek() != '\0'; tokens.skip(kTextBlanks)) {
        if (tokens.peek() == '-') {
            if (!parse_option(tokens, opts, callback)) return false;
        } else if (const char* value = tokens.take_value()) {
            callback('\0', value);
        } else {
            return false;
        }
    }
    return true;
}
