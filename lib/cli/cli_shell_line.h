#pragma once
/// A shell's line editor with its history. Only the shell's thread uses it; it echoes every change
/// to that thread's standard output.

#include "lib/cli/cli_shell_keys.h"

#include <functional>
#include <string>
#include <vector>

struct CliShellLine {
    std::string prompt;
    /// Runs a trimmed command line.
    std::function<void(const std::string&)> execute;

    /// [0] is the line being edited; the past ones follow, newest first.
    std::vector<std::string> history{std::string{}};
    /// The entry on screen.
    size_t history_position = 0;
    /// The cursor within it.
    size_t line_position = 0;
    bool about_to_exit = false;

    std::string& shown() { return history[history_position]; }

    /// Terminal columns, which count from 1.
    size_t column(size_t position) const { return prompt.size() + position + 1; }
    size_t cursor_column() const { return column(line_position); }
    size_t end_column() const { return column(history[history_position].size()); }
};

extern const CliShellKeyComboSet<CliShellLine> cli_shell_line_key_combo_set;

/// "<name>>: ", cut to fit; `name` may be null.
std::string cli_shell_line_format_prompt(const char* name);
/// Prints the prompt on a new line.
void cli_shell_line_prompt(const CliShellLine& line);
void cli_shell_line_full_rerender(CliShellLine& line);

/// Makes the entry on screen the line being edited, and returns that. Call it before every change.
std::string& cli_shell_line_ensure_not_overwriting_history(CliShellLine& line);
