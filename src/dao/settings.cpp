/*
 * Moves the settings record between memory and its file. On the way out the record becomes JSON,
 * its secrets are sealed in that JSON and the text replaces the file; after loading, a separate
 * call unseals the secrets in the record itself. Values that stay sealed pass through both
 * directions unchanged.
 */
#include "dao/settings.h"

#include <algorithm>

#include "dao/storage.h"
#include "korvane/fw/data_protection.h"
#include "korvane/fw/envelope.h"

namespace korvane {

fw::Result<std::optional<std::string>> read_settings_file(const fw::AppHandle& app) {
    auto dir = get_app_data_dir(app);
    if (!dir) return std::move(dir).error();
    return read_text_file(*dir / kSettingsFile, "读取设置失败");
}

fw::Result<std::string> settings_file_text(const fw::AppHandle& app, const AppSettings& settings) {
    // Sealed values replace the plain ones in this JSON copy only, so the caller's settings stay
    // usable in memory.
    nlohmann::ordered_json form = to_json(settings);
    auto seal = [&](const std::string& plain) -> fw::Result<std::string> {
        // Sealing a sealed value again would wrap it twice, and one unseal would no longer give
        // the plain text.
        if (app.data_protection().is_sealed(plain)) return plain;
        auto sealed = app.data_protection().seal(plain);
        if (!sealed) return fw::Error("serialize_settings_failed: " + sealed.error().text());
        return sealed;
    };
    auto& mfa = form["mfa"];
    if (settings.mfa.secret) {
        auto sealed = seal(*settings.mfa.secret);
        if (!sealed) return sealed;
        mfa["secret"] = std::move(*sealed);
    }
    auto& codes = mfa["backupCodes"];
    for (std::size_t i = 0; i < settings.mfa.backupCodes.size(); ++i) {
        auto sealed = seal(settings.mfa.backupCodes[i]);
        if (!sealed) return sealed;
        // Replaced by index, which relies on to_json keeping the order of backupCodes.
        codes[i] = std::move(*sealed);
    }
    try {
        // The strict handler throws on invalid UTF-8, so bad text ends as an error before the file
        // is touched.
        return form.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& e) {
        return fw::Error("serialize_settings_failed: " + fw::strip_json_exception_prefix(e.what()));
    }
}

fw::Result<void> write_settings_file(const fw::AppHandle& app, const AppSettings& settings) {
    auto text = settings_file_text(app, settings);
    if (!text) return std::move(text).error();
    return write_named_data_file(app, kSettingsFile, *text, "创建设置目录失败", "写入设置失败");
}

std::size_t unseal_settings_secrets(const fw::AppHandle& app, AppSettings& settings) {
    auto& protection = app.data_protection();
    std::size_t left_sealed = 0;
    auto open = [&](std::string& value) {
        if (!protection.is_sealed(value)) return;
        if (auto plain = protection.unseal(value)) {
            value = std::move(*plain);
        } else {
            ++left_sealed;
        }
    };
    // With a plain secret and three sealed codes, one of which cannot be opened, two codes become
    // plain and the result is 1.
    if (settings.mfa.secret) open(*settings.mfa.secret);
    for (auto& code : settings.mfa.backupCodes) open(code);
    return left_sealed;
}

bool holds_sealed_secrets(const fw::AppHandle& app, const AppSettings& settings) {
    auto& protection = app.data_protection();
    const auto& mfa = settings.mfa;
    if (mfa.secret && protection.is_sealed(*mfa.secret)) return true;
    return std::any_of(mfa.backupCodes.begin(), mfa.backupCodes.end(),
                       [&](const std::string& code) { return protection.is_sealed(code); });
}

}  // namespace korvane
