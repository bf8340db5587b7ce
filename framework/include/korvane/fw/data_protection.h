// Sealing of small secrets stored in data files, so that a copied data folder alone does not
// reveal them. The Linux backend keeps a per-user key outside the data folder.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "korvane/fw/result.h"

namespace korvane::fw {

class PathResolver;

// Thread-safe. Values and keys are never logged.
class DataProtection {
  public:
    virtual ~DataProtection() = default;
    // Seals `plain` into a text form. Fails with an error text when the key cannot be read
    // or created or the random source fails; never falls back to plain text.
    virtual Result<std::string> seal(std::string_view plain) = 0;
    // The plain bytes of a sealed text, or nullopt for anything that cannot be opened
    // (not sealed, tampered, another key, no key).
    virtual std::optional<std::string> unseal(std::string_view sealed) = 0;
    // True when `text` has the sealed form (it may still fail to unseal).
    virtual bool is_sealed(std::string_view text) const = 0;
};

// Prefix of the sealed form: "korvane-sealed:v1:" + Base64(nonce 12 ‖ ciphertext ‖ tag 16).
inline constexpr std::string_view kSealedPrefix = "korvane-sealed:v1:";
// Name of the key file in the configuration folder.
inline constexpr std::string_view kDataProtectionKeyFile = "data-protection.key";

// AES-256-GCM under 32 random bytes kept in `<config folder>/data-protection.key` (0600,
// folder 0700). The key is created on the first seal; when two processes race, the first to
// link its key file wins and the other uses that key. A key file of the wrong length makes
// seal fail with "data protection key is invalid".
class KeyFileDataProtection final : public DataProtection {
  public:
    explicit KeyFileDataProtection(std::shared_ptr<const PathResolver> paths);

    Result<std::string> seal(std::string_view plain) override;
    std::optional<std::string> unseal(std::string_view sealed) override;
    bool is_sealed(std::string_view text) const override;

  private:
    std::shared_ptr<const PathResolver> paths_;
};

}  // namespace korvane::fw
