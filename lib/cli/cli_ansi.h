#pragma once
/// Decodes the bytes of an ANSI terminal into keys.

#include <cstdint>

/// Control and printable characters are their own codes.
enum CliKey : uint8_t {
    CliKeyUnrecognized = 0,
    CliKeySOH = 1,
    CliKeyETX = 3, ///< Ctrl+C
    CliKeyEOT = 4, ///< Ctrl+D
    CliKeyBell = 7,
    CliKeyBackspace = 8,
    CliKeyTab = 9,
    CliKeyLF = 10,
    CliKeyFF = 12, ///< Ctrl+L
    CliKeyCR = 13,
    CliKeyETB = 23, ///< Ctrl+W
    CliKeyEsc = 27,
    CliKeyUS = 31,
    CliKeySpace = 32,
    CliKeyDEL = 127,

    CliKeySpecial = 128,
    CliKeyLeft,
    CliKeyRight,
    CliKeyUp,
    CliKeyDown,
    CliKeyHome,
    CliKeyEnd,
};

enum CliModKey : uint8_t {
    CliModKeyNo = 0,
    CliModKeyAlt = 2,
    CliModKeyCtrl = 4,
    CliModKeyMeta = 8,
};

struct CliKeyCombo {
    CliModKey modifiers = CliModKeyNo;
    CliKey key = CliKeyUnrecognized;

    constexpr bool operator==(const CliKeyCombo&) const = default;
};

struct CliAnsiParserResult {
    bool is_done = false;
    CliKeyCombo result;
};

/// Named after what has been seen of "ESC [ 1 ; <modifiers> <key>".
enum CliAnsiParserState : uint8_t {
    CliAnsiParserStateInitial,
    CliAnsiParserStateEscape,
    CliAnsiParserStateEscapeBrace,
    CliAnsiParserStateEscapeBraceOne,
    CliAnsiParserStateEscapeBraceOneSemicolon,
    CliAnsiParserStateEscapeBraceOneSemicolonModifiers,
};

struct CliAnsiParser {
    CliAnsiParserState state = CliAnsiParserStateInitial;
    CliModKey modifiers = CliModKeyNo;
};

CliAnsiParserResult cli_ansi_parser_feed(CliAnsiParser* parser, char c);
/// Call it when the input pauses: a lone ESC becomes the Esc key, any other fragment is dropped.
CliAnsiParserResult cli_ansi_parser_feed_timeout(CliAnsiParser* parser);

/// The key that the last character of an escape sequence stands for.
CliKey cli_ansi_key_from_mnemonic(char c);
