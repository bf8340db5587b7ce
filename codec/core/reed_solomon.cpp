/*
 * Systematic Reed-Solomon coding over log and antilog tables built at compile time. Encoding keeps
 * the remainder of dividing the message by the generator polynomial. Decoding turns the word into
 * syndromes, seeds a locator polynomial with the known erasures, extends it by Berlekamp-Massey,
 * finds the bad positions by trying each one, and gets the byte corrections from Forney's formula.
 * The corrected copy must pass the syndrome test again before it replaces the caller's bytes.
 */
#include "reed_solomon.h"

#include <array>
#include <cstring>

namespace korvane::codec {
namespace {

// The powers are stored twice over because two logs add up to at most 254 + 254 = 508, which lets
// mul index without a modulo.
struct Field {
    std::array<uint8_t, 512> exp{};
    std::array<int, 256> log{};
    constexpr Field() {
        int x = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = static_cast<uint8_t>(x);
            log[x] = i;
            x <<= 1;
            if (x & 0x100) x ^= 0x11D;
        }
        for (int i = 255; i < 512; ++i) exp[i] = exp[i - 255];
        // Zero has no logarithm; this entry is a filler, so mul tests for zero first and inv must
        // be given a nonzero value.
        log[0] = 0;
    }
};

constexpr Field kField;

inline uint8_t mul(uint8_t a, uint8_t b) {
    if (a == 0 || b == 0) return 0;
    return kField.exp[kField.log[a] + kField.log[b]];
}

inline uint8_t inv(uint8_t a) { return kField.exp[255 - kField.log[a]]; }

inline uint8_t alpha_pow(int e) {
    e %= 255;
    // The remainder keeps the sign of e, and root search passes negative powers: -3 becomes 252.
    if (e < 0) e += 255;
    return kField.exp[e];
}

// Polynomials below are stored lowest power first, at most kRsMaxLength + 1 terms.
struct Poly {
    std::array<uint8_t, 257> c{};
    int size = 0;  // number of stored terms
};

uint8_t eval(const Poly& p, uint8_t x) {
    uint8_t y = 0;
    for (int i = p.size - 1; i >= 0; --i) y = static_cast<uint8_t>(mul(y, x) ^ p.c[i]);
    return y;
}

// Generator g(x) = prod_{j < nsym} (x - alpha^j), highest power first, for encoding.
void generator(int nsym, uint8_t* g) {
    std::memset(g, 0, static_cast<size_t>(nsym) + 1);
    g[0] = 1;
    int len = 1;
    for (int j = 0; j < nsym; ++j) {
        const uint8_t root = alpha_pow(j);
        // Runs downwards so that g[i - 1] still holds the old coefficient. For nsym = 2 the roots
        // 1 and 2 give 1, 3, 2.
        for (int i = len; i > 0; --i) g[i] = static_cast<uint8_t>(g[i] ^ mul(g[i - 1], root));
        ++len;
    }
}

}  // namespace

void rs_encode(std::span<const uint8_t> message, std::span<uint8_t> parity) {
    const int nsym = static_cast<int>(parity.size());
    std::array<uint8_t, 256> g{};
    generator(nsym, g.data());
    std::array<uint8_t, 256> rem{};
    for (uint8_t m : message) {
        // The generator's leading 1 cancels this term, so only g[1] to g[nsym] are applied to the
        // shifted remainder.
        const uint8_t factor = m ^ rem[0];
        std::memmove(rem.data(), rem.data() + 1, static_cast<size_t>(nsym - 1));
        rem[nsym - 1] = 0;
        if (factor != 0)
            for (int i = 0; i < nsym; ++i)
                rem[i] = static_cast<uint8_t>(rem[i] ^ mul(g[i + 1], factor));
    }
    std::memcpy(parity.data(), rem.data(), static_cast<size_t>(nsym));
}

int rs_decode(std::span<uint8_t> codeword, int parity_len, std::span<const int> erasures) {
    const int n = static_cast<int>(codeword.size());
    if (n > kRsMaxLength || parity_len <= 0 || parity_len >= n) return -1;
    const int rho = static_cast<int>(erasures.size());
    if (rho > parity_len) return -1;

    // Position i holds the coefficient of x^(n-1-i); its locator is alpha^(n-1-i).
    Poly syn;
    syn.size = parity_len;
    bool clean = true;
    for (int j = 0; j < parity_len; ++j) {
        const uint8_t x = alpha_pow(j);
        uint8_t y = 0;
        for (int i = 0; i < n; ++i) y = static_cast<uint8_t>(mul(y, x) ^ codeword[i]);
        syn.c[j] = y;
        clean = clean && y == 0;
    }
    // A zero at every root means a valid codeword, so listed erasures whose bytes are right cost
    // nothing.
    if (clean) return 0;

    Poly gamma;
    gamma.size = 1;
    gamma.c[0] = 1;
    for (int e : erasures) {
        if (e < 0 || e >= n) return -1;
        // A position listed twice gives the locator a double root; the count of distinct roots
        // then falls short and the word is rejected.
        const uint8_t xe = alpha_pow(n - 1 - e);
        for (int i = gamma.size; i > 0; --i)
            gamma.c[i] = static_cast<uint8_t>(gamma.c[i] ^ mul(gamma.c[i - 1], xe));
        ++gamma.size;
    }

    // Berlekamp-Massey started from the erasure locator.
    Poly lambda = gamma;
    Poly b = gamma;
    int l = rho;
    for (int r = rho + 1; r <= parity_len; ++r) {
        uint8_t delta = 0;
        for (int j = 0; j < lambda.size; ++j)
            if (r - 1 - j >= 0)
                delta = static_cast<uint8_t>(delta ^ mul(lambda.c[j], syn.c[r - 1 - j]));
        // x * B
        Poly xb;
        xb.size = b.size + 1;
        xb.c[0] = 0;
        for (int i = 0; i < b.size; ++i) xb.c[i + 1] = b.c[i];
        if (xb.size > 256) return -1;
        if (delta == 0) {
            b = xb;
            continue;
        }
        Poly t = lambda;
        if (xb.size > t.size) t.size = xb.size;
        for (int i = 0; i < xb.size; ++i)
            t.c[i] = static_cast<uint8_t>(t.c[i] ^ mul(delta, xb.c[i]));
        // The locator must grow here: with rho = 2, r = 3 and l = 2, 4 <= 4 holds and l becomes 3,
        // one error beyond the erasures. b takes the old lambda, so this precedes the assignment
        // of t.
        if (2 * l <= r + rho - 1) {
            l = r + rho - l;
            const uint8_t dinv = inv(delta);
            b = lambda;
            for (int i = 0; i < b.size; ++i) b.c[i] = mul(b.c[i], dinv);
        } else {
            b = xb;
        }
        lambda = t;
    }
    while (lambda.size > 1 && lambda.c[lambda.size - 1] == 0) --lambda.size;
    const int degree = lambda.size - 1;
    // With 10 parity bytes and 4 erasures, l = 7 passes (2 * 3 + 4 = 10) and l = 8 does not.
    if (degree != l || 2 * (l - rho) + rho > parity_len) return -1;

    std::array<int, 256> pos{};
    int found = 0;
    for (int i = 0; i < n; ++i) {
        if (eval(lambda, alpha_pow(-(n - 1 - i))) == 0) {
            if (found == degree) return -1;
            pos[found++] = i;
        }
    }
    // Roots that belong to no position of a shortened word are not found, which exposes an
    // uncorrectable word.
    if (found != degree) return -1;

    // Omega = S * Lambda mod x^parity_len; Forney with first root alpha^0.
    Poly omega;
    omega.size = parity_len;
    for (int i = 0; i < parity_len; ++i) {
        uint8_t v = 0;
        for (int j = 0; j <= i && j < lambda.size; ++j)
            v = static_cast<uint8_t>(v ^ mul(lambda.c[j], syn.c[i - j]));
        omega.c[i] = v;
    }
    Poly deriv;
    deriv.size = lambda.size > 1 ? lambda.size - 1 : 1;
    // In characteristic 2 the even-power terms vanish from the derivative, leaving the odd
    // coefficients one place lower.
    for (int j = 1; j < lambda.size; ++j) deriv.c[j - 1] = (j & 1) ? lambda.c[j] : 0;

    std::array<uint8_t, 256> fixed{};
    for (int k = 0; k < found; ++k) {
        const int i = pos[k];
        const uint8_t x = alpha_pow(n - 1 - i);
        const uint8_t xinv = inv(x);
        const uint8_t den = eval(deriv, xinv);
        if (den == 0) return -1;
        fixed[k] = mul(mul(x, eval(omega, xinv)), inv(den));
    }
    std::array<uint8_t, 256> work{};
    std::memcpy(work.data(), codeword.data(), static_cast<size_t>(n));
    for (int k = 0; k < found; ++k) work[pos[k]] = static_cast<uint8_t>(work[pos[k]] ^ fixed[k]);
    for (int j = 0; j < parity_len; ++j) {
        const uint8_t x = alpha_pow(j);
        uint8_t y = 0;
        for (int i = 0; i < n; ++i) y = static_cast<uint8_t>(mul(y, x) ^ work[i]);
        if (y != 0) return -1;
    }
    int changed = 0;
    // An erased byte that was already right has a zero correction and is not counted.
    for (int k = 0; k < found; ++k) changed += fixed[k] != 0;
    std::memcpy(codeword.data(), work.data(), static_cast<size_t>(n));
    return changed;
}

}  // namespace korvane::codec
