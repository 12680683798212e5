#pragma once
// Our generator of profile fixtures: XMP packets written as plain text (not through the library that
// reads them), with attributes and language-qualified LUT items whose images are enciphered as one chain.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quenatix::test {

using Bytes = std::vector<std::uint8_t>;

struct ProfileFixture {
    // short name (under the attribute structure) -> text, in this order
    std::vector<std::pair<std::string, std::string>> attributes;
    // plain image bytes; item n + 1 of the LUT list
    std::vector<Bytes> luts;
    // base64 text of extra items appended after the LUTs (item luts.size() + 1 and on), as they stand
    std::vector<std::string> extra_items;
    Bytes key;
    // base64 lines are broken after this many characters (0: one line)
    std::size_t line_length = 76;
};

// A fixture keyed with the profile payload key.
ProfileFixture make_fixture(std::vector<std::pair<std::string, std::string>> attributes, std::vector<Bytes> luts);

std::string base64_encode(const Bytes& bytes, std::size_t line_length);
// Each image enciphered with one cipher object, in order.
std::vector<Bytes> encipher_chain(const std::vector<Bytes>& images, const Bytes& key);
std::string profile_packet(const ProfileFixture& fixture);
void write_text(const std::string& path, const std::string& text);
void write_profile(const std::string& path, const ProfileFixture& fixture);

// A square CLUT (the identity for lut size cube_root^2, shifted by `tint`) encoded as PNG.
Bytes clut_png(int cube_root, int tint = 0);

// The full XMP keys the readers see.
std::string attribute_key(const std::string& short_name);
std::string lut_key(int number);

} // namespace quenatix::test
