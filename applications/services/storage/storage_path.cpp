/*
 * Splits, compares and checks paths as plain text, without touching the card.
 * `storage_path_take_name` is the common step: it cuts one name at a time off a view, and both the
 * normalization and the length check loop on it until it returns an empty name. Normalization then
 * passes each name through a small UTF-8 decoder and FatFs's own upper-case table, so
 * "/ext/Dir\a.txt. " becomes "EXT/DIR/A.TXT/". No state is kept between calls.
 */
#include "applications/services/storage/storage_path.h"

#include "lib/storage/storage.h"

#include <algorithm>
#include <bit>
#include <ff.h>

namespace {

constexpr std::string_view kSeparators = "/\\";

/// Takes the next UTF-8 sequence off `text`. FatFs refuses malformed ones, so any value will do.
uint32_t take_character(std::string_view& text) {
    const auto lead = static_cast<uint8_t>(text.front());
    // The leading ones give the sequence's length: 0xE2 has three, so E2 82 AC yields 0x20AC. A
    // plain byte has none and counts as one; a sequence cut off by the end of the text is
    // shortened to what is there.
    const int ones = std::countl_one(lead);
    const size_t length = std::min<size_t>(static_cast<size_t>(std::max(ones, 1)), text.size());
    uint32_t character = lead & (0x7FU >> ones);
    for (const char byte : text.substr(1, length - 1)) {
        character = character << 6 | (static_cast<uint8_t>(byte) & 0x3FU);
    }
    text.remove_prefix(length);
    return character;
}

/// Only equality matters, so anything beyond ASCII is simply written in groups of seven bits.
void append_character(std::string& text, uint32_t character) {
    if (character < 0x80) {
        text += static_cast<char>(character);
        return;
    }
    // 0x20AC becomes 80 C1 AC. The top bit is set in each byte, so none can be mistaken for a '/'
    // or another ASCII character.
    for (const int shift : {14, 7, 0}) text += static_cast<char>(0x80 | character >> shift);
}

} // namespace

StorageType storage_get_type_by_path(std::string_view path) {
    // The search starts behind the leading slash and the whole first name must match, so
    // "/external" is on no volume.
    const std::string_view volume = path.substr(0, path.find('/', 1));
    return volume == "/ext" ? ST_EXT : volume == "/bkp" ? ST_BKP : ST_MAX;
}

std::string_view storage_path_take_name(std::string_view& path) {
    path.remove_prefix(std::min(path.find_first_not_of(kSeparators), path.size()));
    const std::string_view name = path.substr(0, path.find_first_of(kSeparators));
    path.remove_prefix(name.size());
    return name;
}

std::string storage_path_normalize(std::string_view path) {
    const auto ends_path = [](char byte) { return static_cast<uint8_t>(byte) < ' '; };
    path = {path.begin(), std::find_if(path.begin(), path.end(), ends_path)};

    std::string normal;
    normal.reserve(path.size() + 1);
    for (auto name = storage_path_take_name(path); !name.empty();
         name = storage_path_take_name(path)) {
        // Trailing dots and spaces do not count in FAT names. A name made of nothing else shrinks
        // to nothing, but still leaves its '/'.
        name = name.substr(0, name.find_last_not_of(". ") + 1);
        while (!name.empty()) append_character(normal, ff_wtoupper(take_character(name)));
        normal += '/';
    }
    return normal;
}

bool storage_path_names_fit(std::string_view path) {
    for (auto name = storage_path_take_name(path); !name.empty();
         name = storage_path_take_name(path)) {
        if (name.size() >= STORAGE_NAME_BUFFER_SIZE) return false;
    }
    return true;
}
