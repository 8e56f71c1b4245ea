#pragma once
/// Tab completion of command names, with a grid of candidates below the line. Only the shell's
/// thread uses it.

#include "lib/cli/cli_shell_line.h"

/// The layout of the grid, which `help` shares.
inline constexpr size_t kCliGridColumns = 3;
inline constexpr int kCliGridColumnWidth = 30;

struct CliShellCompletions {
    CliShellLine& line;
    std::function<std::vector<std::string>()> list_commands;

    std::vector<std::string> variants{};
    size_t selected = 0;
    bool is_displaying = false;
};

/// Consult it before the line editor's: it closes the grid before it passes a key on.
extern const CliShellKeyComboSet<CliShellCompletions> cli_shell_completions_key_combo_set;

/// Draws the whole grid and returns the cursor to the line.
void cli_shell_completions_full_rerender(CliShellCompletions& completions);
