#pragma once
// The profile payload cipher: Blowfish in CBC mode over 8-byte blocks with PKCS#7 padding, keyed with the
// profile payload key and started from the fixed initialisation vector of the global settings.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quenatix {

class Blowfish {
public:
    static constexpr std::size_t block_size = 8;

    // Throws std::invalid_argument for an empty key or one the cipher does not take (over 72 bytes).
    explicit Blowfish(const std::vector<std::uint8_t>& key);
    ~Blowfish();
    Blowfish(const Blowfish&) = delete;
    Blowfish& operator=(const Blowfish&) = delete;

    // Both directions keep their own chain across calls: a second call continues from the last
    // ciphertext block of the first, so several items can form one stream.
    void encrypt(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output);
    // Never reads past the input (a trailing partial block is dropped) and never erases more padding
    // than there is output. Reports nothing: wrong bytes show when the image is decoded.
    void decrypt(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output);
    // For files this program wrote itself: false, with an empty output, unless the input is a positive
    // number of whole blocks and ends in valid padding.
    bool decrypt_strict(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output);

private:
    struct Handles;
    void decipher_blocks(const std::vector<std::uint8_t>& input, std::size_t length, std::vector<std::uint8_t>& output);

    std::unique_ptr<Handles> handles_;
};

} // namespace quenatix
