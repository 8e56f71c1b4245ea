/// Owned text. `VeskString` is the standard string, so code that has one by value just passes its
/// address. Lengths count bytes, a failed search gives SIZE_MAX, and an argument may be (part of)
/// the string that is being changed.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "lib/vesk/base.h"

using VeskString = std::string;

namespace vesk {

std::string format(const char* format, ...) VESK_PRINTF(1, 2);
std::string vformat(const char* format, va_list args) VESK_PRINTF(1, 0);

} // namespace vesk

VeskString* vesk_string_alloc();
VeskString* vesk_string_alloc_set(const VeskString* source);
VeskString* vesk_string_alloc_set_str(const char* text);
VeskString* vesk_string_alloc_printf(const char* format, ...) VESK_PRINTF(1, 2);
VeskString* vesk_string_alloc_vprintf(const char* format, va_list args) VESK_PRINTF(1, 0);
void vesk_string_free(VeskString* s);
/// Frees `source`, which must come from an `_alloc` function.
void vesk_string_move(VeskString* dest, VeskString* source);
void vesk_string_swap(VeskString* a, VeskString* b);
void vesk_string_reserve(VeskString* s, size_t capacity);
/// Also releases the buffer.
void vesk_string_reset(VeskString* s);

void vesk_string_set(VeskString* s, const VeskString* source);
void vesk_string_set_str(VeskString* s, const char* text);
void vesk_string_set_strn(VeskString* s, const char* text, size_t n);
void vesk_string_set_n(VeskString* s, const VeskString* source, size_t offset, size_t length);
void vesk_string_set_char(VeskString* s, size_t index, char c);
int vesk_string_printf(VeskString* s, const char* format, ...) VESK_PRINTF(2, 3);
int vesk_string_vprintf(VeskString* s, const char* format, va_list args) VESK_PRINTF(2, 0);
void vesk_string_cat(VeskString* s, const VeskString* other);
void vesk_string_cat_str(VeskString* s, const char* text);
int vesk_string_cat_printf(VeskString* s, const char* format, ...) VESK_PRINTF(2, 3);
int vesk_string_cat_vprintf(VeskString* s, const char* format, va_list args) VESK_PRINTF(2, 0);
void vesk_string_push_back(VeskString* s, char c);

const char* vesk_string_get_cstr(const VeskString* s);
size_t vesk_string_size(const VeskString* s);
bool vesk_string_empty(const VeskString* s);
char vesk_string_get_char(const VeskString* s, size_t index);
int vesk_string_cmp(const VeskString* a, const VeskString* b);
int vesk_string_cmp_str(const VeskString* a, const char* text);
/// Ignores the case of ASCII letters.
int vesk_string_cmpi_str(const VeskString* a, const char* text);
bool vesk_string_equal(const VeskString* a, const VeskString* b);
bool vesk_string_equal_str(const VeskString* a, const char* text);
bool vesk_string_start_with(const VeskString* s, const VeskString* prefix);
bool vesk_string_start_with_str(const VeskString* s, const char* text);
bool vesk_string_end_with(const VeskString* s, const VeskString* suffix);
bool vesk_string_end_with_str(const VeskString* s, const char* text);
size_t vesk_string_hash(const VeskString* s);

size_t vesk_string_search_str(const VeskString* s, const char* needle, size_t start = 0);
size_t vesk_string_search_char(const VeskString* s, char c, size_t start = 0);
/// The last `c` at or after `start`.
size_t vesk_string_search_rchar(const VeskString* s, char c, size_t start = 0);
void vesk_string_replace_at(VeskString* s, size_t pos, size_t len, const char* text);
size_t vesk_string_replace_str(VeskString* s, const char* old, const char* with, size_t start = 0);
void vesk_string_replace_all_str(VeskString* s, const char* old, const char* with);
/// Keeps the first `n` bytes.
void vesk_string_left(VeskString* s, size_t n);
/// Drops the first `index` bytes.
void vesk_string_right(VeskString* s, size_t index);
void vesk_string_mid(VeskString* s, size_t index, size_t n);
void vesk_string_trim(VeskString* s, const char* characters = " \n\r\t");
void vesk_string_to_upper_in_place(VeskString* s);
