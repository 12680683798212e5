/*
 * Splits an XMP profile packet into deciphered LUT images and its other attributes, and provides
 * size-capped file reads and error helpers for the profile caches. parse_packet decodes under the
 * shared toolkit lock. It matches LUT items by the keys clutList[1] to clutList[n]. Each matched
 * item is base64-decoded and decrypted in packet order with one cipher. Every other datum becomes
 * an owned attribute.
 */
#include "profiles/xmp_profile_reader.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "gpu/base/log.h"
#include "gpu/base/regular_file.h"
#include "profiles/blowfish.h"
#include "profiles/xmp_packet.h"

namespace quenatix {

XmpAttributeMap clone_attributes(const XmpAttributeMap& attributes) {
    XmpAttributeMap copy;
    // Null values stay null; every other value gets its own clone.
    for (const auto& [key, value] : attributes) copy.emplace(key, value ? clone_value(*value) : nullptr);
    return copy;
}

namespace xmp_profile {

const std::string& lut_item_prefix() {
    static const std::string prefix = "Xmp.Quenatix.mlutClutList.undo[1]/rdf:";
    return prefix;
}

const std::string& attribute_prefix() {
    static const std::string prefix = "Xmp.Quenatix.mlutAttributes.undo[1]/rdf:";
    return prefix;
}

// For example, lut_item_key(2) gives the item prefix followed by "clutList[2]".
std::string lut_item_key(int number) { return lut_item_prefix() + "clutList[" + std::to_string(number) + "]"; }

// Fails only when the packet cannot be decoded. Results are appended to packet without clearing it
// first. With an empty key no LUT keys are listed, so LUT items are kept as ordinary attributes.
// Numbers above the packet's items simply match nothing.
bool parse_packet(const std::string& text, const std::vector<std::uint8_t>& key, int lut_items, Packet& packet) {
    Exiv2::XmpData data;
    if (decode_xmp_packet(text, data) != 0) return false;
    std::vector<std::string> lut_keys;
    std::unique_ptr<Blowfish> cipher;
    if (!key.empty()) {
        for (int number = 1; number <= lut_items; ++number) lut_keys.push_back(lut_item_key(number));
        // one chain for every item of the packet
        cipher = std::make_unique<Blowfish>(key);
    }
    for (const Exiv2::Xmpdatum& datum : data) {
        const std::string datum_key = datum.key();
        if (std::find(lut_keys.begin(), lut_keys.end(), datum_key) != lut_keys.end()) {
            const Exiv2::Value& value = datum.value();
            std::vector<std::uint8_t> base64(static_cast<std::size_t>(value.count()));
            // The empty check avoids copying into the null data pointer of an empty vector.
            if (!base64.empty()) value.copy(base64.data(), Exiv2::invalidByteOrder);
            std::vector<std::uint8_t> enciphered;
            base64_decode(base64, enciphered);
            std::vector<std::uint8_t> image;
            cipher->decrypt(enciphered, image);
            // LUTs are appended in the packet's datum order, and that order also drives the shared
            // cipher state.
            packet.luts.push_back(std::move(image));
        } else {
            // A repeated key replaces the earlier value.
            packet.attributes[datum_key] = XmpValuePtr(datum.getValue().release());
        }
    }
    return true;
}

namespace {

// Regular files only, so that a FIFO without writer cannot hold the read.
template <class Buffer>
FileRead read_result(Result<Buffer> read, Buffer& buffer) {
    // Only a size over the limit is told apart; every other failure is unreadable, and the buffer
    // keeps its contents.
    if (!read) return is_too_large_file(read.error()) ? FileRead::too_large : FileRead::unreadable;
    buffer = std::move(*read);
    return FileRead::read;
}

} // namespace

FileRead read_text_file(const std::string& path, std::uint64_t limit, std::string& text) {
    return read_result(read_regular_file(path, limit), text);
}

FileRead read_binary_file(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes) {
    return read_result(read_regular_file_bytes(path, limit), bytes);
}

Error not_parsed(const char* kind, const std::string& path) {
    return Error(error_codes::not_parsed, format_error_message("%s xmp file %s could not be parsed", kind, path.c_str()));
}

void log_cache_write_error(const char* kind, const std::string& path, const char* what) {
    // The message goes through "%s", so a '%' in the path is printed rather than read as a format.
    log_error(true, "%s", format_error_message("%s xmp file %s could not be writen to cache: %s", kind, path.c_str(),
                                               what).c_str());
}

} // namespace xmp_profile

} // namespace quenatix
