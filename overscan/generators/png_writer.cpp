/*
 * Builds an 8-bit RGB or RGBA PNG file in memory. Helpers lay out chunks with big-endian lengths
 * and CRCs, and build pHYs, tEXt and iTXt payloads that the writer emits right after IHDR.
 * PngWriter takes rows in order through add_row, picks a filter for each row by a cost heuristic,
 * and compresses through a raw deflate stream wrapped in its own zlib header and Adler-32. Runs of
 * rows identical to the one before are held back and, when long, spliced in as cached
 * precompressed blocks. finish must follow the last row and returns the complete file with one
 * IDAT chunk and IEND; encode_png drives this for a whole image buffer.
 */
#include "png_writer.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace quenatix::generators {
namespace {

// Writes the value as four bytes, most significant first, the byte order PNG uses for every
// length, dimension and checksum.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// The CRC covers the type and data but not the length, which is why start is taken after the
// length is written.
void put_chunk(std::vector<std::uint8_t>& out, const std::string& type, const std::vector<std::uint8_t>& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const auto crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

// Paeth predictor: returns whichever of left a, up b and upper-left c is closest to a + b - c,
// with ties going to a, then b. For example, a=10, b=20, c=15 gives p=15 and distances 5, 5, 0, so
// c is returned.
std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

} // namespace

// Uses the same density on both axes; the final 1 marks the unit as the metre.
PngChunk png_phys(std::uint32_t pixels_per_metre) {
    PngChunk chunk{"pHYs", {}};
    put_u32(chunk.data, pixels_per_metre);
    put_u32(chunk.data, pixels_per_metre);
    chunk.data.push_back(1);
    return chunk;
}

PngChunk png_itxt(const std::string& keyword, const std::string& text) {
    PngChunk chunk{"iTXt", {}};
    chunk.data.assign(keyword.begin(), keyword.end());
    // separator, no compression (flag and method), empty language tag and translated keyword
    for (int i = 0; i < 5; ++i) chunk.data.push_back(0);
    chunk.data.insert(chunk.data.end(), text.begin(), text.end());
    return chunk;
}

// The payload is the keyword, one zero byte, then the text with no terminator, because the chunk
// length marks the end.
PngChunk png_text(const std::string& keyword, const std::string& text) {
    PngChunk chunk{"tEXt", {}};
    chunk.data.assign(keyword.begin(), keyword.end());
    chunk.data.push_back(0);
    chunk.data.insert(chunk.data.end(), text.begin(), text.end());
    return chunk;
}

PngWriter::PngWriter(std::uint32_t width, std::uint32_t height, int channels, const std::vector<PngChunk>& chunks,
                     int level, bool quick)
    : width_(width), height_(height), channels_(channels), quick_(quick), row_bytes_(std::size_t(width) * channels) {
    // Only 8-bit RGB or RGBA is accepted.
    if (width == 0 || height == 0 || (channels != 3 && channels != 4)) throw std::invalid_argument("bad PNG shape");
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    file_.assign(signature, signature + 8);
    std::vector<std::uint8_t> ihdr;
    put_u32(ihdr, width);
    put_u32(ihdr, height);
    // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), then the compression, filter and interlace
    // methods, all 0.
    ihdr.push_back(8);
    ihdr.push_back(channels == 4 ? 6 : 2);
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(0);
    put_chunk(file_, "IHDR", ihdr);
    for (const auto& chunk : chunks) put_chunk(file_, chunk.type, chunk.data);

    // previous_ starts as zeros, so the first row's Up, Average and Paeth filters see an all-zero
    // row above it.
    previous_.assign(row_bytes_, 0);
    // Each candidate buffer holds one filter-type byte followed by the filtered row.
    for (auto& f : filtered_) f.assign(row_bytes_ + 1, 0);
    // zero_row_ is what any row identical to its predecessor becomes under filter type 2 (Up): the
    // type byte, then row_bytes_ zeros.
    zero_row_.assign(row_bytes_ + 1, 0);
    zero_row_[0] = 2;
    // Raw deflate inside a zlib header and checksum of our own, so that runs of repeated rows can be
    // spliced in as ready-made blocks (see flush_repeats).
    if (deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    // The two-byte zlib header is written by hand. adler_ starts at 1 and tracks the uncompressed
    // bytes; finish appends it.
    idat_ = {0x78, 0x01};
    adler_ = adler32(0, nullptr, 0);
}

PngWriter::~PngWriter() { deflateEnd(&stream_); }

// Compresses into a 64 KiB stack buffer and appends each batch to idat_. It keeps looping while
// deflate fills the buffer, since more output may be pending, and for Z_FINISH also until all
// input is consumed.
void PngWriter::deflate_bytes(const std::uint8_t* data, std::size_t size, int flush) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    std::uint8_t buffer[1 << 16];
    do {
        stream_.next_out = buffer;
        stream_.avail_out = sizeof buffer;
        const int status = deflate(&stream_, flush);
        if (status == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
        idat_.insert(idat_.end(), buffer, buffer + (sizeof buffer - stream_.avail_out));
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && stream_.avail_in != 0));
}

void PngWriter::feed(const std::uint8_t* data, std::size_t size) {
    // Raw deflate keeps no checksum, so the Adler-32 is kept here over exactly the bytes fed.
    adler_ = adler32(adler_, data, static_cast<uInt>(size));
    deflate_bytes(data, size, Z_NO_FLUSH);
}

// Deflate blocks that decode to `rows` zero rows (filter Up) and refer to nothing before themselves.
const std::vector<std::uint8_t>& PngWriter::repeat_unit(std::size_t rows) {
    // There are only two cache slots: one for a single row and one for any other count, which
    // flush_repeats always passes as 64.
    auto& unit = units_[rows == 1 ? 0 : 1];
    if (!unit.empty()) return unit;
    // A fresh stream is used so the unit's blocks hold no back-references to anything outside
    // themselves.
    z_stream s{};
    if (deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit failed");
    std::vector<std::uint8_t> input;
    for (std::size_t i = 0; i < rows; ++i) input.insert(input.end(), zero_row_.begin(), zero_row_.end());
    // Sizing the buffer at deflateBound plus slack lets one deflate call consume everything; any
    // leftover input is treated as a failure below.
    std::vector<std::uint8_t> out(deflateBound(&s, input.size()) + 64);
    s.next_in = input.data();
    s.avail_in = static_cast<uInt>(input.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    // A full flush ends byte-aligned, on a non-final block.
    const int status = deflate(&s, Z_FULL_FLUSH);
    const std::size_t produced = out.size() - s.avail_out;
    deflateEnd(&s);
    if (status != Z_OK || s.avail_in != 0) throw std::runtime_error("deflate of a repeat unit failed");
    unit.assign(out.begin(), out.begin() + produced);
    return unit;
}

// A run of rows equal to their predecessor is the bulk of a gate frame. Compressing it is the
// generator's main cost, yet it is the same bytes every time: after a full flush (the stream forgets
// its history, so nothing after it refers back across the splice) the run goes in as copies of
// precompressed blocks.
void PngWriter::flush_repeats() {
    constexpr std::uint32_t big = 64;
    std::uint32_t rows = pending_repeats_;
    pending_repeats_ = 0;
    if (rows == 0) return;
    // Short runs are cheaper compressed as they come.
    if (std::uint64_t(rows) * zero_row_.size() < (std::uint64_t(1) << 18)) {
        for (std::uint32_t i = 0; i < rows; ++i) feed(zero_row_.data(), zero_row_.size());
        return;
    }
    // Byte-aligns the main stream and drops its history before the copies go in.
    deflate_bytes(nullptr, 0, Z_FULL_FLUSH);
    const uLong row_adler = adler32(adler32(0, nullptr, 0), zero_row_.data(), static_cast<uInt>(zero_row_.size()));
    // The spliced bytes bypass feed, so the checksum is extended row by row with adler32_combine.
    for (std::uint32_t i = 0; i < rows; ++i) adler_ = adler32_combine(adler_, row_adler, static_cast<z_off_t>(zero_row_.size()));
    // For example, 150 rows become two 64-row units followed by 22 single-row units.
    while (rows >= big) {
        const auto& unit = repeat_unit(big);
        idat_.insert(idat_.end(), unit.begin(), unit.end());
        rows -= big;
    }
    const auto& single = repeat_unit(1);
    for (; rows > 0; --rows) idat_.insert(idat_.end(), single.begin(), single.end());
}

void PngWriter::add_row(const std::uint8_t* row) {
    // Rows must arrive top to bottom, exactly height_ of them.
    if (rows_ == height_) throw std::logic_error("too many PNG rows");
    const std::size_t bpp = static_cast<std::size_t>(channels_);
    const std::uint8_t* up = previous_.data();
    const std::vector<std::uint8_t>* chosen = nullptr;
    std::uint64_t chosen_cost = 0;
    // The first row is never counted as a repeat. A repeat leaves previous_ unchanged, which stays
    // correct because the row equals it.
    if (rows_ > 0 && std::memcmp(row, up, row_bytes_) == 0) {
        // A repeated row filters to zeros with Up.
        ++pending_repeats_;
        ++rows_;
        return;
    }
    // Pending repeats must be written before this row so the stream keeps row order.
    flush_repeats();
    // Each filter in its own loop, its cost summed on the way: this runs for every changing row.
    auto magnitude = [](std::uint8_t v) -> std::uint32_t { return v < 128 ? v : 256 - v; };
    for (int type = 0; type < 5; ++type) {
        // Quick mode tries only Sub (1) and Up (2).
        if (quick_ && type != 1 && type != 2) continue;
        auto& f = filtered_[type];
        f[0] = static_cast<std::uint8_t>(type);
        std::uint8_t* out = f.data() + 1;
        std::uint64_t c = 0;
        const std::size_t n = row_bytes_;
        switch (type) {
        case 0:
            for (std::size_t i = 0; i < n; ++i) c += magnitude(out[i] = row[i]);
            break;
        case 1:
            // Bytes with no left neighbour treat the left as zero. The same holds in Average and
            // Paeth below, where Paeth with left and upper-left both zero predicts up.
            for (std::size_t i = 0; i < bpp; ++i) c += magnitude(out[i] = row[i]);
            for (std::size_t i = bpp; i < n; ++i) c += magnitude(out[i] = std::uint8_t(row[i] - row[i - bpp]));
            break;
        case 2:
            for (std::size_t i = 0; i < n; ++i) c += magnitude(out[i] = std::uint8_t(row[i] - up[i]));
            break;
        case 3:
            for (std::size_t i = 0; i < bpp; ++i) c += magnitude(out[i] = std::uint8_t(row[i] - up[i] / 2));
            for (std::size_t i = bpp; i < n; ++i)
                c += magnitude(out[i] = std::uint8_t(row[i] - (row[i - bpp] + up[i]) / 2));
            break;
        default:
            for (std::size_t i = 0; i < bpp; ++i) c += magnitude(out[i] = std::uint8_t(row[i] - up[i]));
            for (std::size_t i = bpp; i < n; ++i)
                c += magnitude(out[i] = std::uint8_t(row[i] - paeth(row[i - bpp], up[i], up[i - bpp])));
            break;
        }
        // Strict less-than keeps the lowest filter type on ties.
        if (!chosen || c < chosen_cost) {
            chosen = &f;
            chosen_cost = c;
        }
    }
    feed(chosen->data(), chosen->size());
    // Stores the raw row, not the filtered one, because the filters predict from raw values.
    std::memcpy(previous_.data(), row, row_bytes_);
    ++rows_;
}

std::vector<std::uint8_t> PngWriter::finish() {
    if (rows_ != height_) throw std::logic_error("missing PNG rows");
    // Order matters: pending repeats first, then the final block, then the big-endian Adler-32
    // that closes the zlib stream.
    flush_repeats();
    deflate_bytes(nullptr, 0, Z_FINISH);
    for (int shift = 24; shift >= 0; shift -= 8) idat_.push_back(static_cast<std::uint8_t>(adler_ >> shift));
    // The whole compressed stream goes into a single IDAT chunk.
    put_chunk(file_, "IDAT", idat_);
    put_chunk(file_, "IEND", {});
    return std::move(file_);
}

std::vector<std::uint8_t> encode_png(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                     int channels, const std::vector<PngChunk>& chunks, int level) {
    PngWriter writer(width, height, channels, chunks, level);
    // pixels is read as rows packed back to back with a stride of width * channels and no padding.
    for (std::uint32_t y = 0; y < height; ++y) writer.add_row(pixels + std::size_t(y) * width * channels);
    return writer.finish();
}

} // namespace quenatix::generators
