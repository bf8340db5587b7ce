#!/usr/bin/env python3
"""Independent ChaCha block function with a variable round count.

Written from D. J. Bernstein's description of ChaCha (quarter round, column and
diagonal rounds, feed-forward) to produce the reduced-round known answers used by
chacha_test.cpp. Run: python3 chacha_ref.py
"""
import struct

def rotl(v, c):
    return ((v << c) & 0xffffffff) | (v >> (32 - c))

def quarter(s, a, b, c, d):
    s[a] = (s[a] + s[b]) & 0xffffffff; s[d] = rotl(s[d] ^ s[a], 16)
    s[c] = (s[c] + s[d]) & 0xffffffff; s[b] = rotl(s[b] ^ s[c], 12)
    s[a] = (s[a] + s[b]) & 0xffffffff; s[d] = rotl(s[d] ^ s[a], 8)
    s[c] = (s[c] + s[d]) & 0xffffffff; s[b] = rotl(s[b] ^ s[c], 7)

def block(key, tail_words, rounds):
    """key: 32 bytes; tail_words: the four state words 12..15."""
    state = [0x61707865, 0x3320646e, 0x79622d32, 0x6b206574]
    state += list(struct.unpack('<8I', key)) + list(tail_words)
    s = state[:]
    for _ in range(rounds // 2):
        quarter(s, 0, 4, 8, 12); quarter(s, 1, 5, 9, 13)
        quarter(s, 2, 6, 10, 14); quarter(s, 3, 7, 11, 15)
        quarter(s, 0, 5, 10, 15); quarter(s, 1, 6, 11, 12)
        quarter(s, 2, 7, 8, 13); quarter(s, 3, 4, 9, 14)
    return struct.pack('<16I', *[(x + y) & 0xffffffff for x, y in zip(s, state)])

def djb_tail(counter, iv8):
    """Original layout: 64-bit block counter in words 12-13, 64-bit nonce in 14-15."""
    n0, n1 = struct.unpack('<2I', iv8)
    return (counter & 0xffffffff, counter >> 32, n0, n1)

if __name__ == '__main__':
    seq_key = bytes(range(32))
    print('rounds 12, key 00..1f, zero nonce, block 0:', block(seq_key, djb_tail(0, bytes(8)), 12).hex())
    for rounds in (8, 12, 20):
        print(f'rounds {rounds}')
        print('  zero key, zero nonce, block 0:', block(bytes(32), djb_tail(0, bytes(8)), rounds).hex())
        print('  zero key, zero nonce, block 1:', block(bytes(32), djb_tail(1, bytes(8)), rounds).hex())
        print('  key 00..1f, nonce 0001020304050607, block 0:',
              block(seq_key, djb_tail(0, bytes(range(8))), rounds).hex())
        print('  key 00..1f, nonce 0001020304050607, block 2^32:',
              block(seq_key, djb_tail(1 << 32, bytes(range(8))), rounds).hex())
