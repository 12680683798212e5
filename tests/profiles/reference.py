#!/usr/bin/env python3
"""Independent references for the profile tests.

blowfish-cbc KEY IV DATA  (hex)  ->  hex of Blowfish-CBC over DATA with PKCS#7 padding to 8 bytes
fnv1a TEXT...                    ->  the 64-bit FNV-1a of each text's UTF-8 bytes, in decimal, one a line
"""
import sys
import warnings


def blowfish_cbc(key, iv, data):
    warnings.simplefilter("ignore")
    from cryptography.hazmat.primitives import padding
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

    padder = padding.PKCS7(64).padder()
    padded = padder.update(data) + padder.finalize()
    encryptor = Cipher(algorithms.Blowfish(key), modes.CBC(iv)).encryptor()
    return encryptor.update(padded) + encryptor.finalize()


def fnv1a(text):
    value = 0xCBF29CE484222325
    for byte in text.encode("utf-8"):
        value ^= byte
        value = (value * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


def main(argv):
    if argv[1] == "blowfish-cbc":
        key, iv = bytes.fromhex(argv[2]), bytes.fromhex(argv[3])
        data = bytes.fromhex(argv[4]) if len(argv) > 4 else b""
        print(blowfish_cbc(key, iv, data).hex())
    elif argv[1] == "fnv1a":
        for text in argv[2:]:
            print(fnv1a(text))
    else:
        raise SystemExit("unknown command " + argv[1])


if __name__ == "__main__":
    main(sys.argv)
