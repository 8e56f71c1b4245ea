/*
 * Wraps `std::string` in functions that take pointers, so a string made by an `_alloc` function
 * belongs to the caller until it is freed or moved from. Pointers pass through `given`, which
 * crashes on null before the string is touched. The printf-like functions all end in `vformat`,
 * which builds a separate text before the target changes; that is why their arguments may point
 * into the target.
 */
#include "lib/vesk/string.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "lib/vesk/check.h"

/// Misuse crashes with the condition that failed.
#define REQUIRE(condition) vesk_check(condition, #condition)

namespace {

// `String` is deduced with its constness, so one helper serves both read-only and changing
// functions.
template <class String>
String& given(String* s) {
    REQUIRE(s != nullptr);
    return *s;
}

// The view covers a whole C string, so its `data()` still ends in a zero byte and can go to
// `vsnprintf` or `strcasecmp`.
std::string_view given(const char* text) {
    REQUIRE(text != nullptr);
    return text;
}

} // namespace

std::string vesk::format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return text;
}

std::string vesk::vformat(const char* format, va_list args) {
    // Most texts are short enough to be formatted only once.
    std::array<char, 64> start;
    va_list first_pass;
    // `vsnprintf` uses up the list it is given, so the first pass gets a copy and `args` stays
    // fresh for the second.
    va_copy(first_pass, args);
    const int result = vsnprintf(start.data(), start.size(), given(format).data(), first_pass);
    va_end(first_pass);

    // A negative result means that formatting failed, which gives an empty text.
    const size_t length = result > 0 ? static_cast<size_t>(result) : 0;
    // The array holds 63 characters and the final zero; a length of 64 already needs the second
    // pass.
    if (length < start.size()) return {start.data(), length};
    std::string text(length, '\0');
    // The extra byte is for the final zero, which lands where the string keeps its own.
    vsnprintf(text.data(), length + 1, format, args);
    return text;
}

VeskString* vesk_string_alloc() {
    return new VeskString;
}

VeskString* vesk_string_alloc_set(const VeskString* source) {
    return new VeskString{given(source)};
}

VeskString* vesk_string_alloc_set_str(const char* text) {
    return new VeskString{given(text)};
}

VeskString* vesk_string_alloc_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    VeskString* const s = vesk_string_alloc_vprintf(format, args);
    va_end(args);
    return s;
}

VeskString* vesk_string_alloc_vprintf(const char* format, va_list args) {
    return new VeskString{vesk::vformat(format, args)};
}

void vesk_string_free(VeskString* s) {
    delete &given(s);
}

void vesk_string_move(VeskString* dest, VeskString* source) {
    // After the swap `source` owns the old text of `dest`, so freeing it drops both that text and
    // the object.
    vesk_string_swap(dest, source);
    vesk_string_free(source);
}

void vesk_string_swap(VeskString* a, VeskString* b) {
    given(a).swap(given(b));
}

void vesk_string_reserve(VeskString* s, size_t capacity) {
    given(s).reserve(capacity);
}

void vesk_string_reset(VeskString* s) {
    // The old buffer leaves with the temporary; `clear()` would usually keep it allocated.
    VeskString{}.swap(given(s));
}

void vesk_string_set(VeskString* s, const VeskString* source) {
    given(s) = given(source);
}

void vesk_string_set_str(VeskString* s, const char* text) {
    given(s) = given(text);
}

void vesk_string_set_strn(VeskString* s, const char* text, size_t n) {
    REQUIRE(text != nullptr);
    // Reads at most `n` bytes, so `text` needs no final zero if it has that many.
    given(s).assign(text, strnlen(text, n));
}

void vesk_string_set_n(VeskString* s, const VeskString* source, size_t offset, size_t length) {
    // An offset equal to the size is allowed and gives an empty string. `assign` cuts a `length`
    // that runs past the end.
    REQUIRE(offset <= given(source).size());
    given(s).assign(*source, offset, length);
}

void vesk_string_set_char(VeskString* s, size_t index, char c) {
    REQUIRE(index < given(s).size());
    (*s)[index] = c;
}

int vesk_string_printf(VeskString* s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = vesk_string_vprintf(s, format, args);
    va_end(args);
    return length;
}

int vesk_string_vprintf(VeskString* s, const char* format, va_list args) {
    // The new text is complete before the old one is replaced: printing "%s/%s" with the string's
    // own "abc" twice gives "abc/abc".
    given(s) = vesk::vformat(format, args);
    return static_cast<int>(s->size());
}

void vesk_string_cat(VeskString* s, const VeskString* other) {
    given(s) += given(other);
}

void vesk_string_cat_str(VeskString* s, const char* text) {
    given(s) += given(text);
}

int vesk_string_cat_printf(VeskString* s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = vesk_string_cat_vprintf(s, format, args);
    va_end(args);
    return length;
}

int vesk_string_cat_vprintf(VeskString* s, const char* format, va_list args) {
    const std::string text = vesk::vformat(format, args);
    given(s) += text;
    // Counts only the appended bytes, whereas `vesk_string_vprintf` returns the whole new length.
    return static_cast<int>(text.size());
}

void vesk_string_push_back(VeskString* s, char c) {
    given(s).push_back(c);
}

const char* vesk_string_get_cstr(const VeskString* s) {
    return given(s).c_str();
}

size_t vesk_string_size(const VeskString* s) {
    return given(s).size();
}

bool vesk_string_empty(const VeskString* s) {
    return given(s).empty();
}

char vesk_string_get_char(const VeskString* s, size_t index) {
    REQUIRE(index < given(s).size());
    return (*s)[index];
}

int vesk_string_cmp(const VeskString* a, const VeskString* b) {
    return given(a).compare(given(b));
}

int vesk_string_cmp_str(const VeskString* a, const char* text) {
    return given(a).compare(given(text));
}

int vesk_string_cmpi_str(const VeskString* a, const char* text) {
    // Stops at the first zero byte, while `vesk_string_cmp` compares by length and sees bytes
    // beyond it.
    return strcasecmp(given(a).c_str(), given(text).data());
}

bool vesk_string_equal(const VeskString* a, const VeskString* b) {
    return given(a) == given(b);
}

bool vesk_string_equal_str(const VeskString* a, const char* text) {
    return given(a) == given(text);
}

bool vesk_string_start_with(const VeskString* s, const VeskString* prefix) {
    return given(s).starts_with(given(prefix));
}

bool vesk_string_start_with_str(const VeskString* s, const char* text) {
    return given(s).starts_with(given(text));
}

bool vesk_string_end_with(const VeskString* s, const VeskString* suffix) {
    return given(s).ends_with(given(suffix));
}

bool vesk_string_end_with_str(const VeskString* s, const char* text) {
    return given(s).ends_with(given(text));
}

size_t vesk_string_hash(const VeskString* s) {
    return std::hash<VeskString>{}(given(s));
}

size_t vesk_string_search_str(const VeskString* s, const char* needle, size_t start) {
    // A failed `find` gives `npos`, which is SIZE_MAX as a `size_t`. A `start` past the end simply
    // finds nothing.
    return given(s).find(given(needle), start);
}

size_t vesk_string_search_char(const VeskString* s, char c, size_t start) {
    return given(s).find(c, start);
}

size_t vesk_string_search_rchar(const VeskString* s, char c, size_t start) {
    const size_t index = given(s).rfind(c);
    // `npos` is the largest value, so a failed search passes this test and is returned as
    // SIZE_MAX. In "a/b/c" the last slash is at 3: a start of 2 returns 3, a start of 4 returns
    // SIZE_MAX.
    return index >= start ? index : SIZE_MAX;
}

void vesk_string_replace_at(VeskString* s, size_t pos, size_t len, const char* text) {
    // The first half keeps the subtraction from wrapping, and comparing this way avoids an
    // overflow in `pos + len`.
    REQUIRE(pos <= given(s).size() && len <= s->size() - pos);
    s->replace(pos, len, given(text));
}

size_t vesk_string_replace_str(VeskString* s, const char* old, const char* with, size_t start) {
    const size_t index = vesk_string_search_str(s, old, start);
    // Replaces the first match only. `with` is not looked at, even for null, when there is no
    // match.
    if (index != SIZE_MAX) vesk_string_replace_at(s, index, strlen(old), with);
    return index;
}

void vesk_string_replace_all_str(VeskString* s, const char* old, const char* with) {
    // An empty `old` would match at 0 forever without shortening `rest`.
    REQUIRE(!given(old).empty());
    // Built aside because `rest`, `old` and `with` may all point into `s`, which stays intact
    // until the final assignment. Inserted text is not searched again: replacing "a" by "a-a" in
    // "a-a" gives "a-a-a-a".
    VeskString result;
    std::string_view rest = given(s);
    for (size_t at; (at = rest.find(old)) != rest.npos; rest.remove_prefix(at + strlen(old))) {
        result.append(rest.substr(0, at)).append(given(with));
    }
    *s = result.append(rest);
}

void vesk_string_left(VeskString* s, size_t n) {
    // Without the test, `resize` would pad a shorter string with zero bytes.
    if (n < given(s).size()) s->resize(n);
}

void vesk_string_right(VeskString* s, size_t index) {
    // `erase` limits the count to the size, so an `index` past the end empties the string.
    given(s).erase(0, index);
}

void vesk_string_mid(VeskString* s, size_t index, size_t n) {
    // The front must go first, so that `n` counts from `index`: 4 and 9 on "abcdef" leave "ef".
    vesk_string_right(s, index);
    vesk_string_left(s, n);
}

void vesk_string_trim(VeskString* s, const char* characters) {
    // Copied because `characters` may point into `s`, which the next lines change.
    const VeskString unwanted{given(characters)};
    // If nothing is to be kept, the search gives `npos`, adding 1 wraps to 0 and the whole string
    // is erased.
    given(s).erase(given(s).find_last_not_of(unwanted) + 1);
    s->erase(0, s->find_first_not_of(unwanted));
}

void vesk_string_to_upper_in_place(VeskString* s) {
    // Plain ranges instead of `toupper`, so the locale has no say and bytes such as 0xE4 stay as
    // they are.
    for (char& c : given(s))
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}
