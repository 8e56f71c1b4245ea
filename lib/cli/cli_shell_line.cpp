#include "lib/cli/cli_shell_line.h"

#include "lib/toolbox/text.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t kMaxHistoryEntries = 10;
constexpr size_t kMaxPromptLength = 30;
/// Bounds the memory that a peer can take by never ending its line.
constexpr size_t kMaxLineLength = 8192;

enum CliCharClass { CliCharClassWord, CliCharClassSpace, CliCharClassOther };
enum CliSkipDirection { CliSkipDirectionLeft, CliSkipDirectionRight };

CliCharClass char_class(char c) {
    const bool is_letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (is_letter || (c >= '0' && c <= '9') || c == '_') return CliCharClassWord;
    return c == ' ' ? CliCharClassSpace : CliCharClassOther;
}

/// The far end of the run of like characters that lies next to `position`.
size_t cli_shell_line_skip_run(std::string_view text, size_t position, CliSkipDirection direction) {
    const bool is_left = direction == CliSkipDirectionLeft;
    const size_t limit = is_left ? 0 : text.size();
    if (position == limit) return position;
    const auto next_class = [&] { return char_class(text[is_left ? position - 1 : position]); };
    const CliCharClass run_class = next_class();
    while (position != limit && next_class() == run_class) {
        position = is_left ? position - 1 : position + 1;
    }
    return position;
}

void move_cursor(CliShellLine& line, size_t position) {
    line.line_position = position;
    printf("\033[%zuG", line.cursor_column());
}

/// Puts `command` at the top of the history and begins an empty line.
void remember(CliShellLine& line, const std::string& command) {
    std::vector<std::string>& history = line.history;
    history.erase(std::remove(history.begin() + 1, history.end(), command), history.end());
    if (history.size() == kMaxHistoryEntries) history.pop_back();
    history.front() = command;
    history.emplace(history.begin());
    line.history_position = 0;
}

bool cli_shell_line_input_ctrl_c(CliShellLine& line, CliKeyCombo) {
    line.history.front().clear();
    line.history_position = 0;
    line.line_position = 0;
    printf("^C");
    cli_shell_line_prompt(line);
    return true;
}

bool cli_shell_line_input_eot(CliShellLine& line, CliKeyCombo) {
    line.about_to_exit = true;
    printf("^D");
    line.execute("exit");
    return true;
}

bool cli_shell_line_input_cr(CliShellLine& line, CliKeyCombo) {
    const std::string command{text_trim(line.shown())};
    line.line_position = 0;
    if (command.empty()) {
        line.shown().clear();
    } else {
        remember(line, command);
        printf("\r\n");
        line.execute(command);
    }
    if (!line.about_to_exit) cli_shell_line_prompt(line);
    return true;
}

bool cli_shell_line_input_up_down(CliShellLine& line, CliKeyCombo combo) {
    const bool is_older = combo.key == CliKeyUp;
    if (line.history_position == (is_older ? line.history.size() - 1 : 0)) return true;
    line.history_position = is_older ? line.history_position + 1 : line.history_position - 1;
    line.line_position = line.shown().size();
    printf("\033[1G%s%s\033[0K", line.prompt.c_str(), line.shown().c_str());
    return true;
}

bool cli_shell_line_input_left_right(CliShellLine& line, CliKeyCombo combo) {
    if (combo.key == CliKeyLeft && line.line_position > 0) {
        --line.line_position;
        printf("\033[1D");
    } else if (combo.key == CliKeyRight && line.line_position < line.shown().size()) {
        ++line.line_position;
        printf("\033[1C");
    }
    return true;
}

bool cli_shell_line_input_home(CliShellLine& line, CliKeyCombo) {
    move_cursor(line, 0);
    return true;
}

bool cli_shell_line_input_end(CliShellLine& line, CliKeyCombo) {
    move_cursor(line, line.shown().size());
    return true;
}

bool cli_shell_line_input_bksp(CliShellLine& line, CliKeyCombo) {
    std::string& text = cli_shell_line_ensure_not_overwriting_history(line);
    if (line.line_position == 0) {
        putchar(CliKeyBell);
        return true;
    }
    text.erase(--line.line_position, 1);
    printf("\033[1D%s\033[0K", &text[line.line_position]);
    if (line.line_position < text.size()) printf("\033[%zuD", text.size() - line.line_position);
    return true;
}

bool cli_shell_line_input_ctrl_l(CliShellLine& line, CliKeyCombo) {
    printf("\033[2J\033[3J\033[1;1H%s%s\033[%zuG", line.prompt.c_str(), line.shown().c_str(),
           line.cursor_column());
    return true;
}

bool cli_shell_line_input_ctrl_left_right(CliShellLine& line, CliKeyCombo combo) {
    const auto direction = combo.key == CliKeyLeft ? CliSkipDirectionLeft : CliSkipDirectionRight;
    move_cursor(line, cli_shell_line_skip_run(line.shown(), line.line_position, direction));
    return true;
}

bool cli_shell_line_input_ctrl_bksp(CliShellLine& line, CliKeyCombo) {
    std::string& text = cli_shell_line_ensure_not_overwriting_history(line);
    const size_t start = cli_shell_line_skip_run(text, line.line_position, CliSkipDirectionLeft);
    text.erase(start, line.line_position - start);
    move_cursor(line, start);
    printf("%s\033[0K\033[%zuG", &text[start], line.cursor_column());
    return true;
}

bool cli_shell_line_input_normal(CliShellLine& line, CliKeyCombo combo) {
    if (combo.modifiers != CliModKeyNo || combo.key < CliKeySpace || combo.key >= CliKeyDEL) {
        return false;
    }
    std::string& text = cli_shell_line_ensure_not_overwriting_history(line);
    if (text.size() >= kMaxLineLength) {
        putchar(CliKeyBell);
        return true;
    }
    printf(line.line_position == text.size() ? "%c" : "\033[4h%c\033[4l", combo.key);
    text.insert(line.line_position++, 1, static_cast<char>(combo.key));
    return true;
}

constexpr CliShellKeyComboRecord<CliShellLine> kKeys[] = {
    {{CliModKeyNo, CliKeyETX}, cli_shell_line_input_ctrl_c},
    {{CliModKeyNo, CliKeyEOT}, cli_shell_line_input_eot},
    {{CliModKeyNo, CliKeyCR}, cli_shell_line_input_cr},
    {{CliModKeyNo, CliKeyUp}, cli_shell_line_input_up_down},
    {{CliModKeyNo, CliKeyDown}, cli_shell_line_input_up_down},
    {{CliModKeyNo, CliKeyLeft}, cli_shell_line_input_left_right},
    {{CliModKeyNo, CliKeyRight}, cli_shell_line_input_left_right},
    {{CliModKeyNo, CliKeyHome}, cli_shell_line_input_home},
    {{CliModKeyNo, CliKeyEnd}, cli_shell_line_input_end},
    {{CliModKeyNo, CliKeyBackspace}, cli_shell_line_input_bksp},
    {{CliModKeyNo, CliKeyDEL}, cli_shell_line_input_bksp},
    {{CliModKeyNo, CliKeyFF}, cli_shell_line_input_ctrl_l},
    {{CliModKeyCtrl, CliKeyLeft}, cli_shell_line_input_ctrl_left_right},
    {{CliModKeyCtrl, CliKeyRight}, cli_shell_line_input_ctrl_left_right},
    {{CliModKeyNo, CliKeyETB}, cli_shell_line_input_ctrl_bksp},
};

} // namespace

constinit const CliShellKeyComboSet<CliShellLine> cli_shell_line_key_combo_set{
    kKeys, cli_shell_line_input_normal};

std::string cli_shell_line_format_prompt(const char* name) {
    return (std::string{name ? name : ""} + ">: ").substr(0, kMaxPromptLength);
}

void cli_shell_line_prompt(const CliShellLine& line) {
    printf("\r\n%s", line.prompt.c_str());
}

void cli_shell_line_full_rerender(CliShellLine& line) {
    printf("\033[1G%s%s\033[0K\033[%zuG", line.prompt.c_str(), line.shown().c_str(),
           line.cursor_column());
}

std::string& cli_shell_line_ensure_not_overwriting_history(CliShellLine& line) {
    line.history.front() = line.shown();
    line.history_position = 0;
    return line.shown();
}
