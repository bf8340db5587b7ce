/*
 * Seals text with AES-256-GCM under a random key kept in a file in the configuration folder, and
 * opens it again. A sealed string is a fixed prefix followed by the base64 form of nonce,
 * ciphertext and tag, in that order. seal() creates the key file when it is absent, while unseal()
 * only reads it and reports failure as nullopt. Both read the key from disk on each call and wipe
 * their copy afterwards.
 */
#include "korvane/fw/data_protection.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "korvane/fw/app.h"
#include "korvane/fw/base64.h"

namespace korvane::fw {
namespace {

// These sizes fit AES-256-GCM: a 32-byte key, the cipher's default 12-byte nonce and a full
// 16-byte tag. Another nonce length would also have to be set on the cipher context.
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

// Key bytes wiped when they go out of scope.
struct Key {
    unsigned char bytes[kKeyBytes];
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Closes its descriptor on scope exit, and a negative value means there is nothing to close. Do
// not copy it, since both copies would close the same descriptor.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

Error os_error(const char* what) { return Error(std::string(what) + ": " + std::strerror(errno)); }

// Creates each missing folder of `dir` with mode 0700.
Result<void> make_private_dirs(const std::filesystem::path& dir) {
    std::filesystem::path partial;
    for (const auto& part : dir) {
        partial /= part;
        // EEXIST lets folders that are already there pass with their mode unchanged. For /a/b the
        // calls are made on /, /a and /a/b.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return os_error("cannot create the data protection folder");
        }
    }
    return {};
}

// kAbsent is separate because it alone leads seal() to create a key; a file that is unreadable or
// has the wrong length is an error instead.
enum class KeyRead { kOk, kAbsent, kFailed };

KeyRead read_key(const std::filesystem::path& file, Key& key, std::string& why) {
    Fd in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) {
        if (errno == ENOENT) return KeyRead::kAbsent;
        why = std::string("data protection key unreadable: ") + std::strerror(errno);
        return KeyRead::kFailed;
    }
    // The extra byte exposes a file that is too long: reading 33 bytes fails the length check,
    // where a 32-byte buffer would accept the start of it.
    unsigned char buffer[kKeyBytes + 1];
    std::size_t got = 0;
    while (got < sizeof buffer) {
        const ssize_t n = ::read(in.fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::string("data protection key unreadable: ") + std::strerror(errno);
            OPENSSL_cleanse(buffer, sizeof buffer);
            return KeyRead::kFailed;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    const bool right_length = got == kKeyBytes;
    if (right_length) std::memcpy(key.bytes, buffer, kKeyBytes);
    OPENSSL_cleanse(buffer, sizeof buffer);
    if (!right_length) {
        why = "data protection key is invalid";
        return KeyRead::kFailed;
    }
    return KeyRead::kOk;
}

// Writes a new key under a temporary name and links it into place, so that of two
// processes creating a key at once exactly one key survives; the loser reads it back.
Result<void> create_key(const std::filesystem::path& file, Key& key) {
    const auto dir = file.parent_path();
    if (auto made = make_private_dirs(dir); !made) return made;
    if (RAND_bytes(key.bytes, kKeyBytes) != 1) return Error("secure random source failed");
    std::string temp = (dir / ".data-protection.key.XXXXXX").string();
    // The temporary file sits in the target folder because link() cannot cross file systems.
    // mkostemp writes the chosen name back into temp.
    Fd out{::mkostemp(temp.data(), O_CLOEXEC)};
    if (out.fd < 0) return os_error("cannot create the data protection key");
    // Removes the temporary name on every later return; after a successful link the key stays
    // reachable under its real name.
    struct Unlink {
        const std::string& path;
        ~Unlink() { ::unlink(path.c_str()); }
    } cleanup{temp};
    if (::fchmod(out.fd, 0600) != 0) return os_error("cannot create the data protection key");
    std::size_t put = 0;
    while (put < kKeyBytes) {
        const ssize_t n = ::write(out.fd, key.bytes + put, kKeyBytes - put);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return os_error("cannot write the data protection key");
        put += static_cast<std::size_t>(n);
    }
    // The key is flushed before its final name appears, so that a crash does not leave a named but
    // incomplete key file.
    if (::fsync(out.fd) != 0) return os_error("cannot write the data protection key");
    if (::link(temp.c_str(), file.c_str()) != 0) {
        if (errno != EEXIST) return os_error("cannot create the data protection key");
        std::string why;
        // Reading replaces the key generated above with the one on disk, so the caller encrypts
        // with a key that can be found again.
        if (read_key(file, key, why) != KeyRead::kOk) {
            return Error(why.empty() ? "data protection key unreadable" : why);
        }
        return {};
    }
    // Syncing the folder makes the new directory entry durable. It is best effort, as the key is
    // already in place.
    Fd folder{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd >= 0) ::fsync(folder.fd);
    return {};
}

Result<std::filesystem::path> key_file(const PathResolver* paths) {
    if (!paths) return Error("cannot determine the home folder");
    auto dir = paths->config_dir();
    if (!dir) return std::move(dir).error();
    return *dir / kDataProtectionKeyFile;
}

}  // namespace

KeyFileDataProtection::KeyFileDataProtection(std::shared_ptr<const PathResolver> paths)
    : paths_(std::move(paths)) {}

bool KeyFileDataProtection::is_sealed(std::string_view text) const {
    return text.starts_with(kSealedPrefix);
}

Result<std::string> KeyFileDataProtection::seal(std::string_view plain) {
    auto file = key_file(paths_.get());
    if (!file) return std::move(file).error();
    Key key;
    std::string why;
    switch (read_key(*file, key, why)) {
        case KeyRead::kOk:
            break;
        case KeyRead::kFailed:
            return Error(why);
        case KeyRead::kAbsent:
            if (auto created = create_key(*file, key); !created) return std::move(created).error();
            break;
    }
    // For 5 bytes of text the blob takes 12 + 5 + 16 = 33 bytes: nonce at 0, ciphertext at 12, tag
    // at 17.
    std::string blob(kNonceBytes + plain.size() + kTagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(blob.data());
    // Each seal needs a fresh nonce, because GCM loses its protection when one repeats under the
    // same key.
    if (RAND_bytes(out, kNonceBytes) != 1) return Error("secure random source failed");
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, out) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out + kNonceBytes, &len,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + kNonceBytes + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                            out + kNonceBytes + plain.size()) != 1) {
        return Error("data protection failed: cannot seal");
    }
    return std::string(kSealedPrefix) + base64_encode(blob);
}

std::optional<std::string> KeyFileDataProtection::unseal(std::string_view sealed) {
    if (!is_sealed(sealed)) return std::nullopt;
    auto blob = base64_decode(sealed.substr(kSealedPrefix.size()));
    // A blob of exactly 28 bytes holds an empty text; a shorter one would make the text_len
    // subtraction below wrap around.
    if (!blob || blob->size() < kNonceBytes + kTagBytes) return std::nullopt;
    auto file = key_file(paths_.get());
    if (!file) return std::nullopt;
    Key key;
    std::string why;
    if (read_key(*file, key, why) != KeyRead::kOk) return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(blob->data());
    const std::size_t text_len = blob->size() - kNonceBytes - kTagBytes;
    std::string plain(text_len, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    unsigned char tag[kTagBytes];
    std::memcpy(tag, in + kNonceBytes + text_len, kTagBytes);
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, in) == 1 &&
        EVP_DecryptUpdate(ctx.get(), out, &len, in + kNonceBytes, static_cast<int>(text_len)) ==
            1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), out + len, &len) == 1;
    // The final step is what checks the tag, so the bytes already decrypted into plain are
    // unverified and get wiped if it fails.
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

}  // namespace korvane::fw
