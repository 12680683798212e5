/*
 * Builds profile fixtures as XMP text. profile_packet enciphers a fixture's LUT images in one
 * chain and base64-encodes them. It appends the extra items unchanged and wraps them, with the
 * escaped attributes, in an RDF packet, which write_profile stores through write_text. clut_png
 * makes PNG images for the LUT slots, and attribute_key and lut_key give the Exiv2 keys under
 * which readers report that packet's entries.
 */
#include "profile_fixture.h"

#include <fstream>
#include <stdexcept>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "profiles/blowfish.h"
#include "state/global_settings.h"

namespace quenatix::test {

namespace {

// Escapes only the four characters that would break element text or a quoted value, so a<b&"c"
// becomes a&lt;b&amp;&quot;c&quot;.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

ProfileFixture make_fixture(std::vector<std::pair<std::string, std::string>> attributes, std::vector<Bytes> luts) {
    ProfileFixture fixture;
    fixture.attributes = std::move(attributes);
    fixture.luts = std::move(luts);
    fixture.key = profile_payload_key;
    return fixture;
}

std::string base64_encode(const Bytes& bytes, std::size_t line_length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Missing bytes of the last group count as zero and then become '=', so one leftover byte ends
    // the text in '==' and two leftover bytes end it in '='.
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t b0 = bytes[i];
        const std::uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t group = (b0 << 16) | (b1 << 8) | b2;
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    // Zero means one line. Otherwise 10 characters at length 4 give lines of 4, 4 and 2
    // characters, joined by '\n' with none at the end.
    if (!line_length) return text;
    std::string lines;
    for (std::size_t i = 0; i < text.size(); i += line_length) {
        if (i) lines += '\n';
        lines += text.substr(i, line_length);
    }
    return lines;
}

std::vector<Bytes> encipher_chain(const std::vector<Bytes>& images, const Bytes& key) {
    std::vector<Bytes> enciphered;
    // One cipher object serves all images, so each image continues the chain of the one before,
    // which is what the film reader expects.
    Blowfish cipher(key);
    for (const Bytes& image : images) {
        enciphered.emplace_back();
        cipher.encrypt(image, enciphered.back());
    }
    return enciphered;
}

std::string profile_packet(const ProfileFixture& fixture) {
    std::string xmp =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" xmlns:Quenatix=\"http://ns.quenatix.example/profile/1.0/\">\n";
    if (!fixture.attributes.empty()) {
        xmp += "   <Quenatix:mlutAttributes.undo>\n    <rdf:Seq>\n     <rdf:li rdf:parseType=\"Resource\">\n";
        for (const auto& [name, value] : fixture.attributes)
            xmp += "      <rdf:" + name + ">" + escaped(value) + "</rdf:" + name + ">\n";
        xmp += "     </rdf:li>\n    </rdf:Seq>\n   </Quenatix:mlutAttributes.undo>\n";
    }
    std::vector<std::string> items;
    // LUT n becomes item n, and extra item k becomes item luts.size() + k.
    for (const Bytes& enciphered : encipher_chain(fixture.luts, fixture.key))
        items.push_back(base64_encode(enciphered, fixture.line_length));
    items.insert(items.end(), fixture.extra_items.begin(), fixture.extra_items.end());
    if (!items.empty()) {
        xmp += "   <Quenatix:mlutClutList.undo>\n    <rdf:Seq>\n     <rdf:li rdf:parseType=\"Resource\">\n"
               "      <rdf:clutList>\n       <rdf:Seq>\n";
        // The xml:lang qualifier makes Exiv2 report one key per item plus a qualifier key.
        for (const std::string& item : items) xmp += "        <rdf:li xml:lang=\"x-default\">" + item + "</rdf:li>\n";
        xmp += "       </rdf:Seq>\n      </rdf:clutList>\n     </rdf:li>\n    </rdf:Seq>\n"
               "   </Quenatix:mlutClutList.undo>\n";
    }
    xmp += "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>\n";
    return xmp;
}

void write_text(const std::string& path, const std::string& text) {
    // The stream state is checked after writing, so both a failed open and a failed write throw.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) throw std::runtime_error("cannot write " + path);
}

void write_profile(const std::string& path, const ProfileFixture& fixture) { write_text(path, profile_packet(fixture)); }

Bytes clut_png(int cube_root, int tint) {
    const int n = cube_root * cube_root;
    const int side = cube_root * n;
    cv::Mat image(side, side, CV_8UC3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // blue picks the tile, red and green run inside it
            const int r = x % n;
            const int g = y % n;
            // With cube_root 2, pixel (5, 6) has r = 1, g = 2 and tile b = 1*2 + 1 = 3.
            const int b = (y / n) * cube_root + x / n;
            // OpenCV stores channels as blue, green, red. With cube_root 2 the levels are 0, 85,
            // 170 and 255, and a tint of 40 turns a blue or red 255 into 39 while green is
            // unchanged.
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>((b * 255 / (n - 1) + tint) % 256),
                                                  static_cast<uchar>(g * 255 / (n - 1)),
                                                  static_cast<uchar>((r * 255 / (n - 1) + tint) % 256));
        }
    Bytes png;
    if (!cv::imencode(".png", image, png)) throw std::runtime_error("PNG encoding failed");
    return png;
}

std::string attribute_key(const std::string& short_name) {
    return "Xmp.Quenatix.mlutAttributes.undo[1]/rdf:" + short_name;
}

std::string lut_key(int number) {
    return "Xmp.Quenatix.mlutClutList.undo[1]/rdf:clutList[" + std::to_string(number) + "]";
}

} // namespace quenatix::test
