/*
 * Wraps libgcrypt's Blowfish in CBC mode. The constructor initialises the library once and opens
 * separate encrypt and decrypt handles, each set to the key and the fixed IV, so the two
 * directions chain independently. encrypt appends PKCS#7 padding and enciphers in place. decrypt
 * and decrypt_strict share decipher_blocks and differ only in how they treat odd lengths and bad
 * padding. Library failures become std::runtime_error and key failures std::invalid_argument.
 */
#include "profiles/blowfish.h"

#include <gcrypt.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>

#include "state/global_settings.h"

namespace quenatix {

namespace {

// libgcrypt must be initialised once per process; a host that did it already is left alone.
void initialise_gcrypt() {
    // call_once runs the setup once even when the first objects are built concurrently.
    // gcry_check_version must come before other library calls, and secure memory is switched off
    // before initialisation is marked finished.
    static std::once_flag once;
    std::call_once(once, [] {
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return;
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

// Zero means success; any other code throws with the step name, as in "Blowfish decrypt:
// <reason>".
void check(gcry_error_t error, const char* what) {
    if (error) throw std::runtime_error(std::string("Blowfish ") + what + ": " + gcry_strerror(error));
}

// Only a handle with both key and IV set is returned. On a key error the handle is closed and
// invalid_argument thrown; on an IV error it is closed and check throws runtime_error.
gcry_cipher_hd_t open_handle(const std::vector<std::uint8_t>& key) {
    gcry_cipher_hd_t handle = nullptr;
    check(gcry_cipher_open(&handle, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_CBC, 0), "open");
    const gcry_error_t key_error = gcry_cipher_setkey(handle, key.data(), key.size());
    if (!key_error) {
        const gcry_error_t iv_error =
            gcry_cipher_setiv(handle, profile_payload_iv.data(), profile_payload_iv.size());
        if (!iv_error) return handle;
        gcry_cipher_close(handle);
        check(iv_error, "initialisation vector");
    }
    gcry_cipher_close(handle);
    throw std::invalid_argument(std::string("Blowfish key: ") + gcry_strerror(key_error));
}

} // namespace

// Keeps gcrypt types out of the header. If the second open_handle throws in the constructor, this
// destructor still closes the first handle as handles_ unwinds.
struct Blowfish::Handles {
    gcry_cipher_hd_t encrypt = nullptr;
    gcry_cipher_hd_t decrypt = nullptr;
    ~Handles() {
        if (encrypt) gcry_cipher_close(encrypt);
        if (decrypt) gcry_cipher_close(decrypt);
    }
};

Blowfish::Blowfish(const std::vector<std::uint8_t>& key) : handles_(std::make_unique<Handles>()) {
    // The key schedule cycles over the key bytes: an empty key has nothing to cycle over.
    if (key.empty()) throw std::invalid_argument("Blowfish key is empty");
    initialise_gcrypt();
    handles_->encrypt = open_handle(key);
    handles_->decrypt = open_handle(key);
}

Blowfish::~Blowfish() = default;

void Blowfish::encrypt(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) {
    // pad is 1 to 8, never 0. For example, 13 bytes give 13 % 8 = 5 and pad 3, so 16 bytes ending
    // 03 03 03; 16 bytes gain a whole block of 08; empty input becomes one block of 08.
    const std::size_t pad = block_size - input.size() % block_size;
    output.assign(input.begin(), input.end());
    output.insert(output.end(), pad, static_cast<std::uint8_t>(pad));
    // A null input pointer enciphers the buffer in place; its length is always a multiple of 8.
    check(gcry_cipher_encrypt(handles_->encrypt, output.data(), output.size(), nullptr, 0), "encrypt");
}

void Blowfish::decipher_blocks(const std::vector<std::uint8_t>& input, std::size_t length,
                               std::vector<std::uint8_t>& output) {
    // A zero length copies nothing and skips the cipher, so the decrypt chain stays where it was.
    output.assign(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(length));
    if (length) check(gcry_cipher_decrypt(handles_->decrypt, output.data(), length, nullptr, 0), "decrypt");
}

void Blowfish::decrypt(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) {
    // Only whole blocks are deciphered: 21 bytes give 16 deciphered bytes, and the last 5 are
    // ignored.
    decipher_blocks(input, input.size() - input.size() % block_size, output);
    if (output.empty()) return;
    // For example, 16 bytes ending in 0xC8 give pad 200, which is capped to 16, so the output ends
    // empty.
    const std::size_t pad = std::min<std::size_t>(output.back(), output.size());
    output.resize(output.size() - pad);
}

bool Blowfish::decrypt_strict(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) {
    output.clear();
    // Rejected before any deciphering, so the chain does not advance. Past this point it advances
    // even when the padding is then refused.
    if (input.empty() || input.size() % block_size) return false;
    decipher_blocks(input, input.size(), output);
    // Safe to read back(): the input holds at least one whole block, so output is not empty.
    const std::size_t pad = output.back();
    bool valid = pad >= 1 && pad <= block_size;
    // Each of the last pad bytes must equal pad. A block ending 05 05 05 05 05 keeps 3 of its 8
    // bytes; a final byte of 00 or 09 fails at once.
    for (std::size_t i = 0; valid && i < pad; ++i) valid = output[output.size() - 1 - i] == pad;
    if (!valid) {
        output.clear();
        return false;
    }
    output.resize(output.size() - pad);
    return true;
}

} // namespace quenatix
