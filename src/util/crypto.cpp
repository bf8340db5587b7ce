#include "util/crypto.h"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/mman.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <semaphore>
#include <vector>

#include "korvane/fw/base64.h"
#include "util/random.h"
#include "util/secret.h"
#include "util/text.h"

namespace korvane {
namespace {

constexpr std::uint32_t kTimeCost = 2;
constexpr std::uint32_t kMemoryKiB = 19456;
constexpr std::uint32_t kLanes = 1;

// Caps on parameters read from a stored hash, so that a crafted file cannot make a
// verification allocate or run without bound.
constexpr std::uint64_t kMaxMemoryKiB = 1024 * 1024;
constexpr std::uint64_t kMaxTimeCost = 64;
constexpr std::uint64_t kMaxLanes = 64;

// A byte buffer wiped when it goes out of scope (keys, plaintext in transit).
class SecretBytes {
  public:
    explicit SecretBytes(std::size_t n) : bytes_(n) {}
    ~SecretBytes() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

  private:
    std::vector<unsigned char> bytes_;
};

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

const unsigned char* bytes_of(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// One Argon2 computation's parameters.
struct Argon2Params {
    argon2_type type;
    argon2_version version;
    std::uint32_t t_cost;
    std::uint32_t m_cost;  // KiB
    std::uint32_t lanes;
};

constexpr Argon2Params kVaultParams{Argon2_id, ARGON2_VERSION_13, kTimeCost, kMemoryKiB, kLanes};

constexpr std::size_t kVaultWorkAreaBytes = std::size_t{kMemoryKiB} * 1024;

// A work area mapped for one computation with its pages already present, so the computation
// pays no page faults one page at a time; it never comes from the heap.
int map_work_area(std::uint8_t** memory, std::size_t bytes) {
    void* area = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (area == MAP_FAILED) return ARGON2_MEMORY_ALLOCATION_ERROR;
    *memory = static_cast<std::uint8_t*>(area);
    return ARGON2_OK;
}

void unmap_work_area(std::uint8_t* memory, std::size_t bytes) { munmap(memory, bytes); }

// Derivations that run at the same time on several workers take turns, so the process holds at
// most one work area at any moment. Vault commands already take turns under the data-folder
// lock; backup and share passwords are derived outside it.
class WorkAreaTurn {
  public:
    WorkAreaTurn() { turn().acquire(); }
    ~WorkAreaTurn() { turn().release(); }
    WorkAreaTurn(const WorkAreaTurn&) = delete;
    WorkAreaTurn& operator=(const WorkAreaTurn&) = delete;

  private:
    static std::binary_semaphore& turn() {
        static std::binary_semaphore semaphore(1);
        return semaphore;
    }
};

// The work area of the program's own parameters (19 MiB) is mapped on the first derivation and
// kept for the life of the process; since derivations take turns, one area serves every
// worker. Mapping 19 MiB and faulting it in anew for each command cost as much as the
// computation itself, and more on a worker whose processor had just run other commands.
// Argon2 wipes the area before it hands it back,
// so nothing of one derivation is left for the next; the area stays out of core dumps and
// reads as zeros in a forked child. Other sizes (a stored hash with other parameters) are
// mapped for their one computation. Touched only inside a WorkAreaTurn.
std::uint8_t* kept_area = nullptr;

int take_work_area(std::uint8_t** memory, std::size_t bytes) {
    if (bytes != kVaultWorkAreaBytes) return map_work_area(memory, bytes);
    if (kept_area == nullptr) {
        if (const int rc = map_work_area(&kept_area, bytes); rc != ARGON2_OK) {
            kept_area = nullptr;
            return rc;
        }
        madvise(kept_area, bytes, MADV_DONTDUMP);
        madvise(kept_area, bytes, MADV_WIPEONFORK);
    }
    *memory = kept_area;
    return ARGON2_OK;
}

void give_back_work_area(std::uint8_t* memory, std::size_t bytes) {
    if (memory != kept_area) unmap_work_area(memory, bytes);
}

// The raw Argon2 output of `password` and `salt` into out[0, out_len). Returns ARGON2_OK or
// the library's error code. Precondition: password.size() <= UINT32_MAX.
int argon2_raw(const Argon2Params& p, std::string_view password, std::string_view salt,
               unsigned char* out, std::size_t out_len) {
    const WorkAreaTurn turn;
    argon2_context context{};
    context.out = out;
    context.outlen = static_cast<std::uint32_t>(out_len);
    // Read only: the flags below leave the password as it is.
    context.pwd = const_cast<std::uint8_t*>(bytes_of(password));
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.salt = const_cast<std::uint8_t*>(bytes_of(salt));
    context.saltlen = static_cast<std::uint32_t>(salt.size());
    context.t_cost = p.t_cost;
    context.m_cost = p.m_cost;
    context.lanes = p.lanes;
    context.threads = p.lanes;
    context.version = p.version;
    context.allocate_cbk = take_work_area;
    context.free_cbk = give_back_work_area;
    context.flags = ARGON2_DEFAULT_FLAGS;
    return argon2_ctx(&context, p.type);
}

fw::Result<void> derive_into(std::string_view password, std::string_view salt, SecretBytes& key) {
    if (password.size() > UINT32_MAX) return fw::Error("密钥派生失败: password is too long");
    const int rc = argon2_raw(kVaultParams, password, salt, key.data(), key.size());
    if (rc != ARGON2_OK) return fw::Error(std::string("密钥派生失败: ") + argon2_error_message(rc));
    return {};
}

// PHC B64: the standard alphabet without padding.
std::optional<std::string> phc_b64_decode(std::string_view text) {
    std::string padded(text);
    while (padded.size() % 4 != 0) padded.push_back('=');
    auto decoded = fw::base64_decode(padded);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

std::string phc_b64_encode(std::string_view bytes) {
    std::string text = fw::base64_encode(bytes);
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

bool is_phc_ident(std::string_view s) {
    if (s.empty() || s.size() > 32) return false;
    for (char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    return true;
}

bool is_phc_value(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '/' || c == '+' || c == '.' || c == '-')) {
            return false;
        }
    }
    return true;
}

std::optional<std::uint64_t> decimal(std::string_view s) {
    if (s.empty() || s.size() > 10) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

struct Phc {
    std::string algorithm;
    std::optional<std::string> version;
    std::vector<std::pair<std::string, std::string>> params;
    std::optional<std::string> salt;
    std::optional<std::string> hash;
};

fw::Result<Phc> parse_phc(std::string_view text) {
    const fw::Error invalid("解析哈希失败: password hash string invalid");
    if (text.empty()) return fw::Error("解析哈希失败: password hash string missing field");
    if (text.front() != '$') return invalid;
    std::vector<std::string_view> fields;
    std::size_t start = 1;
    for (;;) {
        const std::size_t next = text.find('$', start);
        fields.push_back(text.substr(start, next == std::string_view::npos ? next : next - start));
        if (next == std::string_view::npos) break;
        start = next + 1;
    }
    if (fields.size() > 5) return fw::Error("解析哈希失败: password hash string too many fields");
    for (auto f : fields) {
        if (f.empty()) return fw::Error("解析哈希失败: password hash string missing field");
    }
    Phc phc;
    std::size_t i = 0;
    if (!is_phc_ident(fields[i])) return invalid;
    phc.algorithm = fields[i++];
    if (i < fields.size() && fields[i].starts_with("v=")) {
        if (!decimal(fields[i].substr(2))) return invalid;
        phc.version = fields[i++].substr(2);
    }
    if (i < fields.size() && fields[i].find('=') != std::string_view::npos) {
        std::string_view list = fields[i++];
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            const std::string_view pair = list.substr(0, comma);
            const std::size_t eq = pair.find('=');
            if (eq == std::string_view::npos || !is_phc_ident(pair.substr(0, eq)) ||
                !is_phc_value(pair.substr(eq + 1))) {
                return invalid;
            }
            phc.params.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
            if (list.empty()) return invalid;
        }
    }
    if (i < fields.size()) {
        if (!is_phc_value(fields[i])) return invalid;
        phc.salt = fields[i++];
    }
    if (i < fields.size()) {
        auto hash = phc_b64_decode(fields[i++]);
        if (!hash) return invalid;
        phc.hash = std::move(*hash);
    }
    if (i != fields.size()) return invalid;
    return phc;
}

// The longest plaintext the cipher seals in one call.
constexpr std::size_t kMaxSealedBytes = static_cast<std::size_t>(INT_MAX) - kTagBytes;

// AES-256-GCM of in[0, len) into out[0, len) with the tag behind it at out[len, len + 16).
// `out` may be `in` itself.
bool gcm_seal(const SecretBytes& key, const unsigned char* nonce, const unsigned char* in,
              std::size_t len, unsigned char* out) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    return ctx &&
           EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
           EVP_EncryptUpdate(ctx.get(), out, &n, in, static_cast<int>(len)) == 1 &&
           EVP_EncryptFinal_ex(ctx.get(), out + n, &n) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, out + len) == 1;
}

}  // namespace

fw::Result<std::string> derive_key(std::string_view password, std::string_view salt) {
    SecretBytes key(kKeyBytes);
    if (auto ok = derive_into(password, salt, key); !ok) return std::move(ok).error();
    return std::string(reinterpret_cast<const char*>(key.data()), key.size());
}

fw::Result<std::string> encrypt_bytes(std::string_view plain, std::string_view password) {
    if (plain.size() > kMaxSealedBytes) return fw::Error("加密失败: input too large");
    std::string blob(kMinBlobBytes + plain.size() + kTagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(blob.data());
    if (auto r = fill_secure_random(out, kSaltBytes); !r) return std::move(r).error();
    SecretBytes key(kKeyBytes);
    if (auto ok = derive_into(password, blob.substr(0, kSaltBytes), key); !ok) {
        return std::move(ok).error();
    }
    if (auto r = fill_secure_random(out + kSaltBytes, kNonceBytes); !r) return std::move(r).error();
    if (!gcm_seal(key, out + kSaltBytes, bytes_of(plain), plain.size(), out + kMinBlobBytes)) {
        return fw::Error("加密失败: encryption failed");
    }
    return blob;
}

namespace {

// Derives the key from the blob's salt and opens the ciphertext behind the nonce into `out`,
// which is either room for the plaintext elsewhere or exactly the ciphertext's own place
// (AES-GCM may decrypt in place). On any failure nothing of the plaintext is left in `out`.
fw::Result<void> open_blob(const unsigned char* blob, std::size_t size, std::string_view password,
                           unsigned char* out) {
    if (size < kMinBlobBytes) return fw::Error("数据格式错误");
    SecretBytes key(kKeyBytes);
    const std::string_view salt(reinterpret_cast<const char*>(blob), kSaltBytes);
    if (auto ok = derive_into(password, salt, key); !ok) return std::move(ok).error();
    const fw::Error failed("解密失败: authentication failed");
    if (size < kMinBlobBytes + kTagBytes) return failed;
    const std::size_t text_len = size - kMinBlobBytes - kTagBytes;
    if (text_len > static_cast<std::size_t>(INT_MAX)) return failed;
    unsigned char tag[kTagBytes];
    std::memcpy(tag, blob + kMinBlobBytes + text_len, kTagBytes);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    const bool ok = ctx &&
                    EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(),
                                       blob + kSaltBytes) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), out, &len, blob + kMinBlobBytes,
                                      static_cast<int>(text_len)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), out + len, &len) == 1;
    if (!ok) {
        OPENSSL_cleanse(out, text_len);
        return failed;
    }
    return {};
}

// Opens the blob held in `blob` where it lies and leaves just the plaintext there; the bytes
// beyond it (the plaintext's old place, the tag) are wiped.
fw::Result<void> open_blob_in_place(std::string& blob, std::string_view password) {
    auto* bytes = reinterpret_cast<unsigned char*>(blob.data());
    if (auto opened = open_blob(bytes, blob.size(), password, bytes + kMinBlobBytes); !opened) {
        return opened;
    }
    const std::size_t text_len = blob.size() - kMinBlobBytes - kTagBytes;
    std::memmove(bytes, bytes + kMinBlobBytes, text_len);
    OPENSSL_cleanse(bytes + text_len, blob.size() - text_len);
    blob.resize(text_len);
    return {};
}

}  // namespace

fw::Result<std::string> decrypt_bytes(std::string_view blob, std::string_view password) {
    const std::size_t text_len =
        blob.size() >= kMinBlobBytes + kTagBytes ? blob.size() - kMinBlobBytes - kTagBytes : 0;
    std::string plain(text_len, '\0');
    auto opened =
        open_blob(bytes_of(blob), blob.size(), password, reinterpret_cast<unsigned char*>(plain.data()));
    if (!opened) return std::move(opened).error();
    return plain;
}

fw::Result<std::string> encrypt_data(std::string_view plain_text, std::string_view password) {
    return encrypt_written_data(
        plain_text.size(), [&](std::string& out) { out.append(plain_text); }, password);
}

fw::Result<std::string> encrypt_written_data(std::size_t plain_size,
                                             const PlaintextWriter& write_plain,
                                             std::string_view password) {
    if (plain_size > kMaxSealedBytes) return fw::Error("加密失败: input too large");
    const std::size_t blob_size = kMinBlobBytes + plain_size + kTagBytes;
    const std::size_t text_size = fw::base64_encoded_size(blob_size);
    // The blob stands at the end of the text's buffer, so its encoding can be written over it.
    const std::size_t blob_at = text_size - blob_size;
    unsigned char salt[kSaltBytes];
    if (auto r = fill_secure_random(salt, kSaltBytes); !r) return std::move(r).error();
    // The key comes first: the derivation's work area and the plaintext never meet in memory.
    SecretBytes key(kKeyBytes);
    const std::string_view salt_text(reinterpret_cast<const char*>(salt), kSaltBytes);
    if (auto ok = derive_into(password, salt_text, key); !ok) return std::move(ok).error();

    std::string text;
    text.reserve(text_size);
    text.resize(blob_at + kMinBlobBytes);
    auto* head = reinterpret_cast<unsigned char*>(text.data() + blob_at);
    std::memcpy(head, salt, kSaltBytes);
    if (auto r = fill_secure_random(head + kSaltBytes, kNonceBytes); !r) {
        return std::move(r).error();
    }
    write_plain(text);
    const fw::Error failed("加密失败: encryption failed");
    if (text.size() != blob_at + kMinBlobBytes + plain_size || text.capacity() < text_size) {
        wipe(text);
        return failed;
    }
    text.resize(text_size);
    auto* plain = reinterpret_cast<unsigned char*>(text.data() + blob_at + kMinBlobBytes);
    if (!gcm_seal(key, plain - kNonceBytes, plain, plain_size, plain)) {
        wipe(text);
        return failed;
    }
    fw::base64_encode_tail_in_place(text, blob_size);
    return text;
}

fw::Result<std::string> decrypt_data(std::string_view blob_text, std::string_view password) {
    return decrypt_data(std::string(blob_text), password);
}

fw::Result<std::string> decrypt_data(std::string&& blob_text, std::string_view password) {
    auto text = decrypt_data_unchecked(std::move(blob_text), password);
    if (!text) return text;
    if (auto failed = utf8_failure(*text)) {
        OPENSSL_cleanse(text->data(), text->size());
        return std::move(*failed);
    }
    return text;
}

fw::Result<std::string> decrypt_data_unchecked(std::string&& blob_text,
                                               std::string_view password) {
    // One buffer all the way: the Base64 text becomes the blob, the blob the plaintext.
    std::string text = std::move(blob_text);
    if (auto decoded = fw::base64_decode_in_place(text); !decoded) {
        return fw::Error("Base64解码失败: " + decoded.error().text());
    }
    if (auto opened = open_blob_in_place(text, password); !opened) {
        OPENSSL_cleanse(text.data(), text.size());
        return std::move(opened).error();
    }
    return text;
}

std::optional<fw::Error> utf8_failure(std::string_view plain_text) {
    if (auto bad = utf8_error(plain_text)) return fw::Error("UTF-8转换失败: " + *bad);
    return std::nullopt;
}

std::span<const unsigned char> kept_work_area() {
    if (kept_area == nullptr) return {};
    return {kept_area, kVaultWorkAreaBytes};
}

fw::Result<std::string> hash_password(std::string_view password) {
    auto salt = secure_random_bytes(kSaltBytes);
    if (!salt) return std::move(salt).error();
    if (password.size() > UINT32_MAX) return fw::Error("密码哈希失败: password is too long");
    SecretBytes hash(kKeyBytes);
    const int rc = argon2_raw(kVaultParams, password, *salt, hash.data(), hash.size());
    if (rc != ARGON2_OK) return fw::Error(std::string("密码哈希失败: ") + argon2_error_message(rc));
    return "$argon2id$v=19$m=" + std::to_string(kMemoryKiB) + ",t=" + std::to_string(kTimeCost) +
           ",p=" + std::to_string(kLanes) + "$" + phc_b64_encode(*salt) + "$" +
           phc_b64_encode(
               std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size()));
}

fw::Result<bool> verify_password(std::string_view password, std::string_view phc_text) {
    auto parsed = parse_phc(phc_text);
    if (!parsed) return std::move(parsed).error();
    const Phc& phc = *parsed;
    if (!phc.salt || !phc.hash) return false;

    argon2_type type;
    if (phc.algorithm == "argon2id") {
        type = Argon2_id;
    } else if (phc.algorithm == "argon2i") {
        type = Argon2_i;
    } else if (phc.algorithm == "argon2d") {
        type = Argon2_d;
    } else {
        return false;
    }
    argon2_version version = ARGON2_VERSION_13;
    if (phc.version) {
        if (*phc.version == "16") {
            version = ARGON2_VERSION_10;
        } else if (*phc.version != "19") {
            return false;
        }
    }
    std::uint64_t m = kMemoryKiB, t = kTimeCost, p = kLanes;
    for (const auto& [key, value] : phc.params) {
        auto number = decimal(value);
        if (!number) return false;
        if (key == "m") {
            m = *number;
        } else if (key == "t") {
            t = *number;
        } else if (key == "p") {
            p = *number;
        } else {
            return false;
        }
    }
    if (p < 1 || p > kMaxLanes || t < 1 || t > kMaxTimeCost || m < 8 * p || m > kMaxMemoryKiB) {
        return false;
    }
    auto salt = phc_b64_decode(*phc.salt);
    if (!salt || salt->size() < ARGON2_MIN_SALT_LENGTH) return false;
    const std::string& stored = *phc.hash;
    if (stored.size() < 10 || stored.size() > 64) return false;
    if (password.size() > UINT32_MAX) return false;

    SecretBytes computed(stored.size());
    const Argon2Params named{type, version, static_cast<std::uint32_t>(t),
                             static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(p)};
    const int rc = argon2_raw(named, password, *salt, computed.data(), computed.size());
    if (rc != ARGON2_OK) return false;
    return CRYPTO_memcmp(computed.data(), stored.data(), stored.size()) == 0;
}

std::string password_charset(bool include_uppercase, bool include_numbers, bool include_symbols) {
    std::string charset(kPasswordLowercase);
    if (include_uppercase) charset += kPasswordUppercase;
    if (include_numbers) charset += kPasswordDigits;
    if (include_symbols) charset += kPasswordSymbols;
    return charset;
}

fw::Result<void> append_random_chars(std::string_view charset, std::uint64_t count,
                                     RandomWords& rng, std::string& out) {
    __extension__ typedef unsigned __int128 Wide;
    const std::uint64_t n = charset.size();
    // n << countl_zero(n) is a multiple of n no larger than 2^64, so every index owns exactly
    // 2^countl_zero(n) of the accepted words.
    const std::uint64_t zone = n << std::countl_zero(n);
    for (std::uint64_t i = 0; i < count; ++i) {
        for (;;) {
            auto x = rng.next_u64();
            if (!x) return std::move(x).error();
            const Wide product = static_cast<Wide>(*x) * n;
            if (static_cast<std::uint64_t>(product) < zone) {
                out.push_back(charset[static_cast<std::size_t>(product >> 64)]);
                break;
            }
        }
    }
    return {};
}

fw::Result<std::string> generate_password_chars(std::uint64_t length, bool include_uppercase,
                                                bool include_numbers, bool include_symbols) {
    if (length > kMaxPasswordLength) return fw::Error("password_length_too_large");
    const std::string charset =
        password_charset(include_uppercase, include_numbers, include_symbols);
    std::string password;
    password.reserve(static_cast<std::size_t>(length));
    auto appended = append_random_chars(charset, length, thread_rng(), password);
    if (!appended) return std::move(appended).error();
    return password;
}

}  // namespace korvane
