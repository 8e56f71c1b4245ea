#include "lib/cli/cli_ansi.h"

namespace {

/// Bytes from 128 up (UTF-8, say) must not be taken for the codes of the cursor keys.
CliKey key_from_byte(char c) {
    const auto byte = static_cast<uint8_t>(c);
    return byte < CliKeySpecial ? static_cast<CliKey>(byte) : CliKeyUnrecognized;
}

} // namespace

CliKey cli_ansi_key_from_mnemonic(char c) {
    switch (c) {
    case 'A': return CliKeyUp;
    case 'B': return CliKeyDown;
    case 'C': return CliKeyRight;
    case 'D': return CliKeyLeft;
    case 'F': return CliKeyEnd;
    case 'H': return CliKeyHome;
    default: return CliKeyUnrecognized;
    }
}

CliAnsiParserResult cli_ansi_parser_feed(CliAnsiParser* parser, char c) {
    const auto await = [parser](CliAnsiParserState state) {
        parser->state = state;
        return CliAnsiParserResult{};
    };
    const auto done = [parser](CliModKey modifiers, CliKey key) {
        parser->state = CliAnsiParserStateInitial;
        return CliAnsiParserResult{true, {modifiers, key}};
    };

    switch (parser->state) {
    case CliAnsiParserStateInitial:
        if (c == CliKeyEsc) return await(CliAnsiParserStateEscape);
        return done(CliModKeyNo, key_from_byte(c));
    case CliAnsiParserStateEscape:
        if (c == '[') return await(CliAnsiParserStateEscapeBrace);
        return done(c == CliKeyEsc ? CliModKeyNo : CliModKeyAlt, key_from_byte(c));
    case CliAnsiParserStateEscapeBrace:
        if (c == '1') return await(CliAnsiParserStateEscapeBraceOne);
        return done(CliModKeyNo, cli_ansi_key_from_mnemonic(c));
    case CliAnsiParserStateEscapeBraceOne:
        if (c == ';') return await(CliAnsiParserStateEscapeBraceOneSemicolon);
        return done(CliModKeyNo, CliKeyUnrecognized);
    case CliAnsiParserStateEscapeBraceOneSemicolon:
        parser->modifiers = static_cast<CliModKey>((c - '0') & 0xFE);
        return await(CliAnsiParserStateEscapeBraceOneSemicolonModifiers);
    case CliAnsiParserStateEscapeBraceOneSemicolonModifiers: break;
    }
    return done(parser->modifiers, cli_ansi_key_from_mnemonic(c));
}

CliAnsiParserResult cli_ansi_parser_feed_timeout(CliAnsiParser* parser) {
    const bool is_lone_escape = parser->state == CliAnsiParserStateEscape;
    parser->state = CliAnsiParserStateInitial;
    if (!is_lone_escape) return {};
    return {true, {CliModKeyNo, CliKeyEsc}};
}
