#pragma once
// The packed form in which the image sets are embedded: a small index of lists over one run of
// PNG files, each file stored once however many lists hold it. Little-endian:
//   "QXIP", u32 version 1, u32 list count, u32 file count,
//   per file u64 offset (from the pack's start) and u64 size,
//   per list u32 count then that many u32 file numbers, then the files.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quenatix::image_pack {

using Bytes = std::vector<std::uint8_t>;

inline void put(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline Bytes build(const std::vector<std::vector<std::size_t>>& lists, const std::vector<const Bytes*>& files) {
    Bytes out{'Q', 'X', 'I', 'P'};
    put(out, 1, 4);
    put(out, lists.size(), 4);
    put(out, files.size(), 4);
    std::size_t header = out.size() + files.size() * 16;
    for (const auto& list : lists) header += 4 + 4 * list.size();
    std::uint64_t offset = header;
    for (const Bytes* file : files) {
        put(out, offset, 8);
        put(out, file->size(), 8);
        offset += file->size();
    }
    for (const auto& list : lists) {
        put(out, list.size(), 4);
        for (std::size_t index : list) put(out, index, 4);
    }
    for (const Bytes* file : files) out.insert(out.end(), file->begin(), file->end());
    return out;
}

// One file of a pack: where its bytes are.
struct Entry {
    const std::uint8_t* data;
    std::size_t size;
};

// Lists of entries pointing into `data`; throws std::runtime_error on a malformed pack.
inline std::vector<std::vector<Entry>> parse(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    auto take = [&](int bytes) {
        if (size - at < std::size_t(bytes) || at > size) throw std::runtime_error("image pack truncated");
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= std::uint64_t(data[at + i]) << (8 * i);
        at += bytes;
        return value;
    };
    if (size < 16 || std::memcmp(data, "QXIP", 4) != 0) throw std::runtime_error("not an image pack");
    at = 4;
    if (take(4) != 1) throw std::runtime_error("unknown image pack version");
    const std::uint64_t list_count = take(4);
    const std::uint64_t file_count = take(4);
    std::vector<Entry> files;
    for (std::uint64_t i = 0; i < file_count; ++i) {
        const std::uint64_t offset = take(8);
        const std::uint64_t length = take(8);
        if (offset > size || length > size - offset) throw std::runtime_error("image pack entry out of range");
        files.push_back({data + offset, static_cast<std::size_t>(length)});
    }
    std::vector<std::vector<Entry>> lists(list_count);
    for (auto& list : lists) {
        const std::uint64_t count = take(4);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t index = take(4);
            if (index >= files.size()) throw std::runtime_error("image pack list out of range");
            list.push_back(files[index]);
        }
    }
    return lists;
}

} // namespace quenatix::image_pack
