#pragma once
/// Readers for the argument text of a shell command.

#include <cstddef>
#include <functional>
#include <string>

size_t args_get_first_word_length(const std::string* args);

/// The `args_read_` functions take the first word off `args` and trim the rest. They return false,
/// and change nothing, when there is no such word.
bool args_read_string_and_trim(std::string* args, std::string* word);
/// A word in double quotes may contain spaces.
bool args_read_probably_quoted_string_and_trim(std::string* args, std::string* word);
/// The word must begin with a number; "0x", "0b" and a leading 0 select the base.
bool args_read_int_and_trim(std::string* args, int* value);

/// `opt` is '\0' for a positional argument; `optarg` is null for an option that takes none.
using OptionCallback = std::function<void(char opt, const char* optarg)>;

/// A small getopt. `opts` lists the option letters; one followed by ':' takes an argument, which
/// may stand in single or double quotes. Stops with false at the first malformed token.
/// `args` is cut up in place, and every `optarg` points into it.
bool parse_args(std::string* args, const char* opts, const OptionCallback& callback);
