// The payload cipher: the published Blowfish block function, CBC with PKCS#7 padding against an
// independent implementation, the chain that continues across calls, and bounded deciphering.
#include <gtest/gtest.h>

#include <stdexcept>

#include "gpu/base/utils.h"
#include "profile_fixture.h"
#include "profile_test_support.h"
#include "profiles/blowfish.h"
#include "state/global_settings.h"

namespace quenatix::test {
namespace {

Bytes from_hex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string to_hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

Bytes counting(std::size_t length, std::uint8_t start = 0) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(start + 7 * i);
    return bytes;
}

// Published electronic-codebook known answers (key, plaintext, ciphertext).
struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

TEST(Blowfish, PublishedBlockKnownAnswers) {
    const KnownAnswer answers[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
        {"7ca110454a1a6e57", "01a1d6d039776742", "59c68245eb05282b"},
    };
    for (const KnownAnswer& answer : answers) {
        // The first CBC block is the block function of (plain xor IV): undo the IV to reach the bare block.
        Bytes block = from_hex(answer.plain);
        for (std::size_t i = 0; i < 8; ++i) block[i] ^= profile_payload_iv[i];
        Blowfish cipher(from_hex(answer.key));
        Bytes out;
        cipher.encrypt(block, out);
        ASSERT_EQ(out.size(), 16u);
        EXPECT_EQ(to_hex(Bytes(out.begin(), out.begin() + 8)), answer.cipher) << answer.key;
    }
}

TEST(Blowfish, CbcAgreesWithAnIndependentImplementationForLengthsUpTo17) {
    const std::string key = to_hex(profile_payload_key);
    const std::string iv = to_hex(profile_payload_iv);
    for (std::size_t length = 0; length <= 17; ++length) {
        const Bytes plain = counting(length, static_cast<std::uint8_t>(length));
        Bytes ours;
        Blowfish(profile_payload_key).encrypt(plain, ours);
        EXPECT_EQ(ours.size(), (length / 8 + 1) * 8) << length;
        std::string reference = run_reference("blowfish-cbc " + key + " " + iv + " " + to_hex(plain));
        while (!reference.empty() && reference.back() == '\n') reference.pop_back();
        EXPECT_EQ(to_hex(ours), reference) << "length " << length;
        Bytes back;
        Blowfish(profile_payload_key).decrypt(ours, back);
        EXPECT_EQ(back, plain) << length;
    }
}

TEST(Blowfish, SecondCallContinuesTheChain) {
    const Bytes first = counting(13, 1);
    const Bytes second = counting(21, 50);
    Blowfish writer(profile_payload_key);
    Bytes c1, c2;
    writer.encrypt(first, c1);
    writer.encrypt(second, c2);

    // one object deciphers both pieces as one stream
    Blowfish reader(profile_payload_key);
    Bytes p1, p2;
    reader.decrypt(c1, p1);
    reader.decrypt(c2, p2);
    EXPECT_EQ(p1, first);
    EXPECT_EQ(p2, second);

    // a fresh object for the second piece gets only its first block wrong
    Bytes fresh;
    Blowfish(profile_payload_key).decrypt(c2, fresh);
    ASSERT_EQ(fresh.size(), second.size());
    EXPECT_NE(Bytes(fresh.begin(), fresh.begin() + 8), Bytes(second.begin(), second.begin() + 8));
    EXPECT_EQ(Bytes(fresh.begin() + 8, fresh.end()), Bytes(second.begin() + 8, second.end()));
}

TEST(Blowfish, DecipheringStaysInsideItsInput) {
    Bytes enciphered;
    Blowfish(profile_payload_key).encrypt(counting(13), enciphered);
    ASSERT_EQ(enciphered.size(), 16u);

    // a trailing partial block is dropped, never read past
    Bytes cut = enciphered;
    cut.resize(19);
    cut[16] = cut[17] = cut[18] = 0xee;
    Bytes out;
    Blowfish(profile_payload_key).decrypt(cut, out);
    EXPECT_EQ(out, counting(13));

    // shorter than a block: nothing
    Blowfish(profile_payload_key).decrypt(Bytes(5, 1), out);
    EXPECT_TRUE(out.empty());

    // a last byte larger than the output erases all of it and no more
    Bytes big_pad;
    Blowfish(profile_payload_key).encrypt(Bytes{1, 2, 3, 4, 5, 6, 7, 200}, big_pad);
    Bytes first_block(big_pad.begin(), big_pad.begin() + 8);
    Blowfish(profile_payload_key).decrypt(first_block, out);
    EXPECT_TRUE(out.empty());
}

TEST(Blowfish, StrictDecipheringRefusesWhatItDidNotWrite) {
    Bytes good;
    Blowfish(profile_payload_key).encrypt(counting(11), good);
    Bytes zero_pad_plain = counting(16);
    zero_pad_plain[15] = 0;  // last byte 0 after the chain: not a padding
    Bytes zero_pad;
    {
        // encrypt 16 bytes whose own padding block we then drop, leaving a last plaintext byte of 0
        Bytes full;
        Blowfish(profile_payload_key).encrypt(zero_pad_plain, full);
        zero_pad.assign(full.begin(), full.begin() + 16);
    }
    Bytes mixed_pad_plain = counting(16);
    mixed_pad_plain[13] = 9, mixed_pad_plain[14] = 3, mixed_pad_plain[15] = 3;  // "...9 3 3": pad 3 needs three 3s
    Bytes mixed_pad;
    {
        Bytes full;
        Blowfish(profile_payload_key).encrypt(mixed_pad_plain, full);
        mixed_pad.assign(full.begin(), full.begin() + 16);
    }
    const struct {
        const char* name;
        Bytes input;
        bool accepted;
    } cases[] = {
        {"our own output", good, true},
        {"empty", Bytes{}, false},
        {"not whole blocks", Bytes(good.begin(), good.end() - 3), false},
        {"padding byte 0", zero_pad, false},
        {"padding bytes differ", mixed_pad, false},
    };
    for (const auto& c : cases) {
        Bytes out{9, 9};
        EXPECT_EQ(Blowfish(profile_payload_key).decrypt_strict(c.input, out), c.accepted) << c.name;
        if (c.accepted)
            EXPECT_EQ(out, counting(11)) << c.name;
        else
            EXPECT_TRUE(out.empty()) << c.name;
    }
}

TEST(Blowfish, RefusesKeysItCannotSchedule) {
    EXPECT_THROW(Blowfish(Bytes{}), std::invalid_argument);
    EXPECT_THROW(Blowfish(Bytes(73, 1)), std::invalid_argument);
    EXPECT_NO_THROW(Blowfish(Bytes(1, 1)));
}

TEST(Blowfish, PayloadRoadIgnoresLineBreaks) {
    const Bytes image = clut_png(2);
    Bytes enciphered;
    Blowfish(profile_payload_key).encrypt(image, enciphered);
    for (std::size_t line : {std::size_t{0}, std::size_t{76}, std::size_t{5}}) {
        Bytes decoded, plain;
        base64_decode(base64_encode(enciphered, line), decoded);
        Blowfish(profile_payload_key).decrypt(decoded, plain);
        EXPECT_EQ(plain, image) << line;
    }
}

} // namespace
} // namespace quenatix::test
