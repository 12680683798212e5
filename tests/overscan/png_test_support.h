/*
 * Splits a PNG byte buffer into its chunks and reads the image header from them without
 * decompressing anything. png_chunks starts reading at offset 8 but does not check the signature
 * there; has_png_signature does that separately. png_header takes the chunk list and returns all
 * zeros unless the first chunk is a 13-byte IHDR.
 */
#pragma once
// Reads the chunk layout of a PNG file without decoding it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace quenatix::test {

struct PngChunkInfo {
    std::string type;
    std::vector<std::uint8_t> data;
};

inline std::uint32_t read_be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

inline bool has_png_signature(const std::vector<std::uint8_t>& bytes) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return bytes.size() >= 8 && std::equal(signature, signature + 8, bytes.begin());
}

// Empty when the file is cut short.
inline std::vector<PngChunkInfo> png_chunks(const std::vector<std::uint8_t>& bytes) {
    std::vector<PngChunkInfo> chunks;
    std::size_t at = 8;
    // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, which is
    // skipped and never checked; that makes the 12. This condition also means the subtraction on
    // the next line cannot wrap.
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = read_be32(&bytes[at]);
        if (bytes.size() - at - 12 < length) return {};
        chunks.push_back({std::string(bytes.begin() + at + 4, bytes.begin() + at + 8),
                          std::vector<std::uint8_t>(bytes.begin() + at + 8, bytes.begin() + at + 8 + length)});
        at += 12 + length;
    }
    // A trailing fragment shorter than 12 bytes ends the loop early, and any result that does not
    // end exactly at the buffer's end comes back empty.
    return at == bytes.size() ? chunks : std::vector<PngChunkInfo>{};
}

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    int interlace = 0;
};

inline PngHeader png_header(const std::vector<PngChunkInfo>& chunks) {
    PngHeader header;
    // Any other layout leaves width, height and the fields at 0, so callers can test for a zero
    // width.
    if (chunks.empty() || chunks[0].type != "IHDR" || chunks[0].data.size() != 13) return header;
    const auto& d = chunks[0].data;
    header.width = read_be32(&d[0]);
    header.height = read_be32(&d[4]);
    header.bit_depth = d[8];
    header.colour_type = d[9];
    header.interlace = d[12];
    return header;
}

} // namespace quenatix::test
