/// A font file is a row of tables, each led by its size and its name: "head", "cmap" (letters to
/// glyph ids), "loca" (ids to offsets), "glyf" (bit-packed metrics and pixels) and perhaps "kern".
/// They are read in place, so a font costs little more memory than its file.
#include "lib/gfx/font.h"

#include "lib/bytes/bytes.h"
#include "lib/gfx/engine.h"

namespace gfx {
namespace {

// The size counts these eight bytes too: four of size, then four of name.
constexpr size_t kTableHeaderSize = 8;
constexpr size_t kRangeSize = 16;
constexpr uint32_t kMaxRanges = 1024;
constexpr Coord kMaxGlyphSide = 255;

enum class Compression : uint8_t { None, RunsOfRowDifferences, Runs };
enum class RangeFormat : uint8_t { Dense, Sparse, DenseInOrder, SparseInOrder };
enum class KerningFormat : uint8_t { Pairs = 0, Classes = 3 };

ByteReader reader_at(ByteView bytes, size_t position) {
    ByteReader reader{bytes};
    reader.seek(position);
    return reader;
}

/// The next table with its header; empty unless it is complete and has that name.
ByteView take_table(ByteReader& file, std::string_view name) {
    // The header is read through a copy, so `file` still stands at the start of the table. A match
    // returns the table and moves `file` to the next one; a mismatch leaves it where it was.
    ByteReader header = file;
    const uint32_t size = header.u32();
    return header.text(4) == name && size >= kTableHeaderSize ? file.bytes(size) : ByteView{};
}

/// The index of `key` among `count` ascending keys.
template <typename KeyAt>
std::optional<size_t> search(size_t count, uint32_t key, KeyAt key_at) {
    // The key, if present, lies in [low, high), which shrinks at every step, so even keys out of
    // order end the loop.
    for (size_t low = 0, high = count; low < high;) {
        const size_t middle = low + (high - low) / 2;
        const uint32_t found = key_at(middle);
        if (found == key) return middle;
        (found < key ? low : high) = found < key ? middle + 1 : middle;
    }
    return std::nullopt;
}

/// The most significant bit first; zeroes after the end.
class BitReader {
public:
    explicit BitReader(ByteView bytes) : bytes_{bytes} {}

    /// At most 16 bits.
    uint32_t take(unsigned count) {
        // At most 15 bits are held before a byte is added, so no more than 23 of the window's 32
        // are ever wanted; older bits fall out at the top. `next_` counts on past the end, which
        // is how `ok` notices.
        for (; held_ < count; held_ += 8, ++next_) {
            window_ = window_ << 8 | (next_ < bytes_.size() ? bytes_[next_] : 0);
        }
        // With the byte 0xB4 (10110100), take(3) leaves 5 bits held and gives 101, or 5; then
        // take(2) gives 10, or 2.
        held_ -= count;
        return window_ >> held_ & ((1U << count) - 1);
    }

    // Two's complement in `count` bits: 1101 in four bits is 13, its top bit is set, so the result
    // is 13 - 16 = -3. No bits give 0, and the test for that also prevents a shift by -1.
    Coord take_signed(unsigned count) {
        const auto value = static_cast<Coord>(take(count));
        return count != 0 && value >> (count - 1) != 0 ? value - (1 << count) : value;
    }

    bool ok() const { return next_ <= bytes_.size(); }
    // Only meaningful while `ok` holds; past the end the subtraction would wrap around.
    size_t bits_left() const { return (bytes_.size() - next_) * 8 + held_; }

private:
    ByteView bytes_;
    size_t next_ = 0;
    uint32_t window_ = 0;
    unsigned held_ = 0;
};

/// After two equal values each 1 bit repeats the value once more, until a 0 bit ends the run; an
/// eleventh 1 bit is followed by a six-bit count of further repeats instead.
void unpack_runs(BitReader& bits, unsigned depth, std::span<uint8_t> pixels) {
    // No pixel value equals -1, so the first value can't be taken for a repeat.
    int previous = -1;
    for (size_t done = 0; done < pixels.size();) {
        const auto value = static_cast<uint8_t>(bits.take(depth));
        size_t count = 1;
        if (std::exchange(previous, value) == value) {
            while (count <= 11 && bits.take(1) != 0) ++count;
            // The bits 1, 1, 0 give a count of 3. Ten 1 bits give 11; the eleventh makes it 12,
            // which only marks that the six-bit number follows, for a count of 11 to 74.
            count = count <= 11 ? count : 11 + bits.take(6);
            // The value after a run starts afresh, so it takes two more equal values to begin
            // another run.
            previous = -1;
        }
        // A run that is too long for the glyph is cut off here. The count is never 0, so the loop
        // ends even when the bits have run out.
        count = std::min(count, pixels.size() - done);
        std::fill_n(pixels.subspan(done).begin(), count, value);
        done += count;
    }
}

} // namespace

// What `parse` found out about a file. The views point into the file's bytes, which have to stay
// in place as long as the font lives.
struct Font::Tables {
    bool read_head(ByteView head);
    bool read_maps();
    bool glyphs_are_whole() const;
    uint32_t glyph_id(char32_t letter) const;
    BitReader glyph_bits(uint32_t id) const;
    Glyph take_metrics(BitReader& bits) const;
    Coord kerning(uint32_t left, uint32_t right) const;

    // Filled by `load` only; a font from `parse` leaves it empty and borrows the caller's bytes.
    std::vector<uint8_t> owned_file;
    ByteView cmap;
    ByteView loca;
    ByteView glyf;
    ByteView kern;
    uint32_t range_count = 0;
    uint32_t glyph_count = 0;
    Coord ascent = 0;
    Coord descent = 0;
    Coord default_advance = 0;
    Coord kerning_scale = 0; ///< in 1/16
    bool wide_offsets = false;
    bool wide_ids = false;
    bool fractional_advance = false;
    uint8_t depth = 0;
    uint8_t position_bits = 0;
    uint8_t size_bits = 0;
    uint8_t advance_bits = 0;
    Compression compression = Compression::None;
};

bool Font::Tables::read_head(ByteView head) {
    ByteReader reader = reader_at(head, 16);
    ascent = reader.u16();
    // The file counts upwards from the base line, so a descent below it is negative there and
    // positive here.
    descent = -reader.i16();
    reader.skip(10); // The typographic metrics and the extremes of the glyphs.
    default_advance = reader.u16();
    kerning_scale = reader.u16();
    wide_offsets = reader.u8() != 0;
    wide_ids = reader.u8() != 0;
    fractional_advance = reader.u8() != 0;
    depth = reader.u8();
    position_bits = reader.u8();
    size_bits = reader.u8();
    advance_bits = reader.u8();
    compression = static_cast<Compression>(reader.u8());
    const bool subpixels = reader.u8() != 0;
    // Later code leans on these limits: a level of up to 8 bits fits a byte, a depth of at least 1
    // keeps the divisor in `render` above zero, and `BitReader::take` gives at most 16 bits.
    return reader.ok() && depth >= 1 && depth <= 8 && !subpixels &&
           std::max({position_bits, size_bits, advance_bits}) <= 16 &&
           compression <= Compression::Runs && ascent + descent > 0 &&
           ascent + descent <= 2 * kMaxGlyphSide;
}

// Needs `wide_offsets`, so `read_head` has to come first.
bool Font::Tables::read_maps() {
    ByteReader ranges = reader_at(cmap, kTableHeaderSize);
    ByteReader offsets = reader_at(loca, kTableHeaderSize);
    range_count = ranges.u32();
    glyph_count = offsets.u32();
    // The counts are compared with a quotient of the bytes left, since multiplying an arbitrary
    // count could overflow.
    return ranges.ok() && offsets.ok() && range_count <= kMaxRanges &&
           range_count <= ranges.remaining() / kRangeSize &&
           glyph_count <= offsets.remaining() / (wide_offsets ? 4 : 2);
}

bool Font::Tables::glyphs_are_whole() const {
    // The id 0 stands for "none".
    for (uint32_t id = 1; id < glyph_count; ++id) {
        BitReader bits = glyph_bits(id);
        const Glyph glyph = take_metrics(bits);
        // The order matters: `bits_left` needs `ok`, and the side limits keep the product small
        // (255 * 255 * 8 at most). Compressed pixels have no length known beforehand;
        // `unpack_runs` copes with an early end by itself.
        if (!bits.ok() || glyph.width > kMaxGlyphSide || glyph.height > kMaxGlyphSide ||
            (compression == Compression::None &&
             static_cast<size_t>(glyph.width * glyph.height * depth) > bits.bits_left())) {
            return false;
        }
    }
    return true;
}

uint32_t Font::Tables::glyph_id(char32_t letter) const {
    for (uint32_t i = 0; i < range_count; ++i) {
        ByteReader range = reader_at(cmap, kTableHeaderSize + 4 + i * kRangeSize);
        // The fields of a range must be read in the order of the file, so these lines can't be
        // swapped. The clamp keeps the later additions to `data` from overflowing.
        const size_t data = std::min<size_t>(range.u32(), cmap.size());
        // A letter before the range wraps to a huge number, so one comparison rejects both sides:
        // in a range from 32, letter 65 has place 33 and letter 31 has 0xFFFFFFFF.
        const uint32_t place = letter - range.u32();
        if (place >= range.u16()) continue;
        const uint32_t first_id = range.u16();
        const size_t entries = range.u16();
        const auto format = static_cast<RangeFormat>(range.u8());
        const auto word = [&](size_t index) { return reader_at(cmap, data + 2 * index).u16(); };

        // In DenseInOrder the place itself is the step from the first id; the other formats look
        // it up.
        std::optional<size_t> step = place;
        if (format == RangeFormat::Dense) {
            step = reader_at(cmap, data + place).u8();
            // The first letter of a range has step 0 by right; anywhere else 0 means that the
            // letter is missing.
            step = step == 0U && place != 0 ? std::nullopt : step; // A gap in the range.
        } else if (format != RangeFormat::DenseInOrder) {
            // The ascending places come first. Their index is the step in SparseInOrder, while
            // Sparse has a second list behind them: with 3 entries, a place found at index 1 has
            // its step in word 4.
            step = search(entries, place, word);
            if (step && format == RangeFormat::Sparse) step = word(entries + *step);
        }
        // An id beyond the "loca" table counts as not found, and the search goes on with the next
        // range.
        if (step && first_id + *step < glyph_count) return static_cast<uint32_t>(first_id + *step);
    }
    return 0;
}

// Offsets count from the start of "glyf", header included. The reader runs to the end of the
// table, not of the glyph, whose length is stored nowhere.
BitReader Font::Tables::glyph_bits(uint32_t id) const {
    ByteReader entry = reader_at(loca, kTableHeaderSize + 4 + id * (wide_offsets ? 4U : 2U));
    return BitReader{reader_at(glyf, wide_offsets ? entry.u32() : entry.u16()).rest()};
}

Glyph Font::Tables::take_metrics(BitReader& bits) const {
    // Without advance bits every glyph has the same advance.
    const Coord advance =
        advance_bits != 0 ? static_cast<Coord>(bits.take(advance_bits)) : default_advance;
    // Braced initializers are evaluated in the order written, so this is also the order of the
    // fields in the file. Afterwards `bits` stands at the first pixel. A whole advance of 9
    // becomes 144 sixteenths.
    return {
        .advance = fractional_advance ? advance : advance * 16,
        .left = bits.take_signed(position_bits),
        .bottom = bits.take_signed(position_bits),
        .width = static_cast<Coord>(bits.take(size_bits)),
        .height = static_cast<Coord>(bits.take(size_bits)),
    };
}

/// In 1/16 pixel.
Coord Font::Tables::kerning(uint32_t left, uint32_t right) const {
    ByteReader reader = reader_at(kern, kTableHeaderSize);
    const auto format = static_cast<KerningFormat>(reader.u32() & 0xFF);
    std::optional<size_t> index;
    if (format == KerningFormat::Pairs) {
        const size_t pair_size = wide_ids ? 4 : 2;
        // The clamp keeps the product below from overflowing.
        const size_t count = std::min<size_t>(reader.u32(), kern.size());
        const ByteView pairs = reader.bytes(count * pair_size);
        // Pairs are sorted by left id, then right: 5 and 7 make the key 0x50007. One signed byte
        // per pair follows the list, in the same order.
        index = search(count, left << 16 | right, [&](size_t i) {
            ByteReader pair = reader_at(pairs, i * pair_size);
            const uint32_t first = wide_ids ? pair.u16() : pair.u8();
            return first << 16 | (wide_ids ? pair.u16() : pair.u8());
        });
    } else if (format == KerningFormat::Classes) {
        const size_t mapped = reader.u16();
        reader.skip(1);
        const size_t columns = reader.u8();
        // Two maps follow each other, one for left glyphs and one for right; each read moves on,
        // so the row has to come first.
        const size_t row = reader_at(reader.bytes(mapped), left).u8();
        const size_t column = reader_at(reader.bytes(mapped), right).u8();
        // Class 0 has no kerning, so the matrix starts at class 1, row by row: with 10 columns,
        // row 2 and column 3 give index 12.
        if (row != 0 && column != 0) index = (row - 1) * columns + column - 1;
    }
    // The scale 16 leaves a value as it is; with 24, -20 becomes -30.
    return index ? reader_at(reader.rest(), *index).i8() * kerning_scale / 16 : 0;
}

Font::Font(std::unique_ptr<Tables> tables) : tables_{std::move(tables)} {}

// Defined here because `unique_ptr` can destroy `Tables` only where the type is complete.
Font::~Font() = default;

std::unique_ptr<Font> Font::parse(std::span<const uint8_t> file) {
    auto tables = std::make_unique<Tables>();
    ByteReader reader{file};
    const ByteView head = take_table(reader, "head");
    tables->cmap = take_table(reader, "cmap");
    tables->loca = take_table(reader, "loca");
    tables->glyf = take_table(reader, "glyf");
    // A count above three means that a table follows "cmap", "loca" and "glyf"; it must then be
    // "kern", or the font is refused.
    const bool kerned = reader_at(head, 12).u16() > 3;
    tables->kern = kerned ? take_table(reader, "kern") : ByteView{};
    // Each check relies on what the one before has stored, so the order has to stay.
    if (tables->glyf.empty() || (kerned && tables->kern.empty()) || !tables->read_head(head) ||
        !tables->read_maps() || !tables->glyphs_are_whole()) {
        return nullptr;
    }
    return std::unique_ptr<Font>{new Font{std::move(tables)}};
}

std::unique_ptr<Font> Font::load(const char* path) {
    std::optional<std::vector<uint8_t>> file = read_file(path);
    std::unique_ptr<Font> font = file ? parse(*file) : nullptr;
    if (font == nullptr) {
        warn("Cannot load font: ", path);
        return nullptr;
    }
    // Moving a vector keeps its buffer, so the views made by `parse` stay valid; a copy would
    // leave them pointing into the local one.
    font->tables_->owned_file = std::move(*file);
    return font;
}

Coord Font::line_height() const {
    return tables_->ascent + tables_->descent;
}

Coord Font::ascent() const {
    return tables_->ascent;
}

std::optional<Glyph> Font::glyph(char32_t letter) const {
    const uint32_t id = tables_->glyph_id(letter);
    if (id == 0) return std::nullopt;
    BitReader bits = tables_->glyph_bits(id);
    Glyph glyph = tables_->take_metrics(bits);
    // `take_metrics` leaves the id at 0, and `render` finds the pixels by it.
    glyph.id = id;
    return glyph;
}

Coord Font::glyph_width(char32_t letter, char32_t next) const {
    const std::optional<Glyph> found = glyph(letter);
    if (!found) return 0;
    const bool kerned = next != 0 && !tables_->kern.empty();
    const Coord kerning = kerned ? tables_->kerning(found->id, tables_->glyph_id(next)) : 0;
    // The 8 rounds to the nearest pixel: an advance of 150 with kerning of -10 gives 148 / 16 = 9.
    // Strong kerning never moves the pen back.
    return std::max<Coord>(found->advance + kerning + 8, 0) / 16;
}

void Font::render(const Glyph& glyph, std::vector<uint8_t>& coverage) const {
    BitReader bits = tables_->glyph_bits(glyph.id);
    // Called only to move past the metrics to the pixels.
    tables_->take_metrics(bits);
    const unsigned depth = tables_->depth;
    const auto width = static_cast<size_t>(glyph.width);
    coverage.resize(width * static_cast<size_t>(glyph.height));
    if (tables_->compression == Compression::None) {
        for (uint8_t& pixel : coverage) pixel = static_cast<uint8_t>(bits.take(depth));
    } else {
        unpack_runs(bits, depth, coverage);
    }
    if (tables_->compression == Compression::RunsOfRowDifferences) {
        // Goes from the top down, so the row above is already restored. This works on raw levels
        // and must precede the scaling.
        for (size_t i = width; i < coverage.size(); ++i) coverage[i] ^= coverage[i - width];
    }
    // 255 / the highest level, in 1/256 and rounded up so that the highest level gives 255.
    const unsigned highest = (1U << depth) - 1;
    // With 3 bits the highest level is 7 and the factor 9326: 7 * 9326 >> 8 is 255, where 9325
    // would give 254.
    const unsigned factor = (255 * 256 + highest - 1) / highest;
    for (uint8_t& pixel : coverage) pixel = static_cast<uint8_t>(pixel * factor >> 8);
}

} // namespace gfx
