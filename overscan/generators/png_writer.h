#pragma once
// A small PNG encoder for the image-set generator: rows are fed one by one, so even the largest
// frames never need a whole filtered copy in memory. One IDAT, chunks in a fixed order.
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

namespace quenatix::generators {

struct PngChunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// pHYs in pixels per metre, unit metre.
PngChunk png_phys(std::uint32_t pixels_per_metre);
// iTXt without compression, no language tag.
PngChunk png_itxt(const std::string& keyword, const std::string& text);
PngChunk png_text(const std::string& keyword, const std::string& text);

class PngWriter {
public:
    // channels 3 (colour type 2) or 4 (colour type 6), 8 bits; `chunks` go between IHDR and IDAT.
    // `quick` tries only the Sub and Up filters on rows that change: enough for large flat frames.
    PngWriter(std::uint32_t width, std::uint32_t height, int channels, const std::vector<PngChunk>& chunks,
              int level, bool quick = false);
    ~PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    void add_row(const std::uint8_t* row);
    // After the last row: the whole file.
    std::vector<std::uint8_t> finish();

private:
    void deflate_bytes(const std::uint8_t* data, std::size_t size, int flush);
    void feed(const std::uint8_t* data, std::size_t size);
    void flush_repeats();
    const std::vector<std::uint8_t>& repeat_unit(std::size_t rows);

    std::uint32_t width_;
    std::uint32_t height_;
    int channels_;
    bool quick_;
    std::size_t row_bytes_;
    std::uint32_t rows_ = 0;
    std::vector<std::uint8_t> previous_;
    std::vector<std::uint8_t> filtered_[5];
    std::vector<std::uint8_t> file_;
    std::vector<std::uint8_t> idat_;
    std::vector<std::uint8_t> zero_row_;
    std::vector<std::uint8_t> units_[2];
    std::uint32_t pending_repeats_ = 0;
    uLong adler_ = 0;
    z_stream stream_{};
};

// Encodes a whole interleaved 8-bit image.
std::vector<std::uint8_t> encode_png(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                     int channels, const std::vector<PngChunk>& chunks, int level);

} // namespace quenatix::generators
