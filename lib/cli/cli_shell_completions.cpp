#include "lib/cli/cli_shell_completions.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

/// The part of the line that a completion replaces.
struct CliShellCompletionSegment {
    size_t start;
    size_t length;
};

/// Nothing once the cursor has left the command's name: arguments are not completed.
std::optional<CliShellCompletionSegment> command_segment(CliShellLine& line) {
    const std::string_view typed = std::string_view{line.shown()}.substr(0, line.line_position);
    const size_t start = std::min(typed.find_first_not_of(' '), typed.size());
    if (typed.find(' ', start) != typed.npos) return std::nullopt;
    return CliShellCompletionSegment{start, typed.size() - start};
}

void fill_variants(CliShellCompletions& completions) {
    completions.variants.clear();
    completions.selected = 0;
    const auto segment = command_segment(completions.line);
    if (!segment) return;
    const std::string prefix = completions.line.shown().substr(segment->start, segment->length);
    completions.variants = completions.list_commands();
    std::erase_if(completions.variants,
                  [&](const std::string& name) { return !name.starts_with(prefix); });
}

void print_variant(const CliShellCompletions& completions, size_t index) {
    printf(index == completions.selected ? "\033[7m%-*s\033[0m" : "%-*s", kCliGridColumnWidth,
           completions.variants[index].c_str());
}

/// From the grid's first row; leaves the cursor on the variant's row, which it returns.
size_t reprint_variant(const CliShellCompletions& completions, size_t index) {
    const size_t row = index / kCliGridColumns;
    if (row > 0) printf("\033[%zuB", row);
    printf("\033[%zuG", index % kCliGridColumns * kCliGridColumnWidth + 1);
    print_variant(completions, index);
    return row;
}

/// Left and Right go through the names in reading order, Up and Down column by column.
size_t neighbour(size_t index, size_t count, CliKey direction) {
    if (direction == CliKeyLeft) return (index + count - 1) % count;
    if (direction == CliKeyRight) return (index + 1) % count;

    const size_t columns = std::min(count, kCliGridColumns);
    if (direction == CliKeyDown) {
        const size_t below = index + kCliGridColumns;
        return below < count ? below : (index % kCliGridColumns + 1) % columns;
    }
    if (index >= kCliGridColumns) return index - kCliGridColumns;
    const size_t column = (index + columns - 1) % columns;
    return column + (count - 1 - column) / kCliGridColumns * kCliGridColumns;
}

void move_selection(CliShellCompletions& completions, CliKey direction) {
    if (completions.variants.empty()) return;
    const size_t previous = completions.selected;
    completions.selected = neighbour(previous, completions.variants.size(), direction);
    if (completions.selected == previous) return;

    printf("\n\r");
    if (const size_t row = reprint_variant(completions, previous)) printf("\033[%zuA", row);
    printf("\033[1G");
    const size_t row = reprint_variant(completions, completions.selected);
    printf("\033[%zuA\033[%zuG", row + 1, completions.line.end_column());
}

void apply_selection(CliShellCompletions& completions) {
    CliShellLine& line = completions.line;
    const auto segment = command_segment(line);
    if (!segment || completions.variants.empty()) return;
    const std::string& name = completions.variants[completions.selected];
    line.shown().replace(segment->start, segment->length, name);
    line.line_position = segment->start + name.size();
    printf("\033[%zuG%s\033[0K", line.column(0), line.shown().c_str());
}

void open_grid(CliShellCompletions& completions) {
    cli_shell_line_ensure_not_overwriting_history(completions.line);
    fill_variants(completions);
    if (completions.variants.size() == 1) {
        apply_selection(completions);
    } else {
        cli_shell_completions_full_rerender(completions);
    }
}

/// False if it was not open.
bool close_grid(CliShellCompletions& completions) {
    if (!completions.is_displaying) return false;
    printf("\033[%zuG\033[0J\033[%zuG", completions.line.end_column(),
           completions.line.cursor_column());
    completions.is_displaying = false;
    return true;
}

bool key_combo_cr(CliShellCompletions& completions, CliKeyCombo) {
    if (completions.is_displaying) apply_selection(completions);
    return close_grid(completions);
}

bool key_combo_arrow(CliShellCompletions& completions, CliKeyCombo combo) {
    if (completions.is_displaying) move_selection(completions, combo.key);
    return completions.is_displaying;
}

bool key_combo_tab(CliShellCompletions& completions, CliKeyCombo) {
    if (completions.is_displaying) {
        move_selection(completions, CliKeyRight);
    } else {
        open_grid(completions);
    }
    return true;
}

bool key_combo_esc(CliShellCompletions& completions, CliKeyCombo) {
    return close_grid(completions);
}

bool hide_if_open_and_continue_handling(CliShellCompletions& completions, CliKeyCombo) {
    close_grid(completions);
    return false;
}

constexpr CliShellKeyComboRecord<CliShellCompletions> kKeys[] = {
    {{CliModKeyNo, CliKeyCR}, key_combo_cr},       {{CliModKeyNo, CliKeyUp}, key_combo_arrow},
    {{CliModKeyNo, CliKeyDown}, key_combo_arrow},  {{CliModKeyNo, CliKeyLeft}, key_combo_arrow},
    {{CliModKeyNo, CliKeyRight}, key_combo_arrow}, {{CliModKeyNo, CliKeyTab}, key_combo_tab},
    {{CliModKeyNo, CliKeyEsc}, key_combo_esc},
};

} // namespace

constinit const CliShellKeyComboSet<CliShellCompletions> cli_shell_completions_key_combo_set{
    kKeys, hide_if_open_and_continue_handling};

void cli_shell_completions_full_rerender(CliShellCompletions& completions) {
    const size_t count = completions.variants.size();
    printf("\n\r");
    for (size_t index = 0; index < count; ++index) {
        print_variant(completions, index);
        if ((index + 1) % kCliGridColumns == 0) printf("\r\n");
    }
    if (count == 0) printf("\033[31mno completions\033[0m");
    printf("\033[0J\033[%zuA\033[%zuG", count / kCliGridColumns + 1,
           completions.line.cursor_column());
    completions.is_displaying = true;
}
