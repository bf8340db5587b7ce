/*
 * Supplies default settings and turns each settings section into JSON. The overload for
 * AppSettings calls one overload per section, and the one for the UI section calls another for its
 * pagination, so a new member has to be added in its own section's function to appear in the
 * output. Keys come out in the order they are assigned.
 */
#include "model/settings.h"

namespace korvane {

using nlohmann::ordered_json;

std::string default_theme() { return "system"; }
std::string default_card_order() { return "usage"; }

// Also the value AppState starts with, before the set-up hook loads the state.
AppSettings default_settings() {
    AppSettings s;
    s.ui = default_ui_settings();
    return s;
}

UiSettings default_ui_settings() { return UiSettings{}; }

namespace {
// Absent text becomes null and the key stays in place, so a reader can tell it from an empty
// string.
ordered_json optional_text(const std::optional<std::string>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}
}  // namespace

ordered_json to_json(const AutoLockSettings& s) {
    ordered_json j = ordered_json::object();
    j["enabled"] = s.enabled;
    j["timeout"] = s.timeout;
    j["onMinimize"] = s.onMinimize;
    j["onBlur"] = s.onBlur;
    return j;
}

ordered_json to_json(const PasswordGeneratorSettings& s) {
    ordered_json j = ordered_json::object();
    j["defaultLength"] = s.defaultLength;
    j["includeUppercase"] = s.includeUppercase;
    j["includeLowercase"] = s.includeLowercase;
    j["includeNumbers"] = s.includeNumbers;
    j["includeSymbols"] = s.includeSymbols;
    j["excludeSimilar"] = s.excludeSimilar;
    j["customCharset"] = s.customCharset;
    return j;
}

ordered_json to_json(const PaginationSettings& s) {
    ordered_json j = ordered_json::object();
    j["enabled"] = s.enabled;
    j["pageSize"] = s.pageSize;
    return j;
}

ordered_json to_json(const UiSettings& s) {
    ordered_json j = ordered_json::object();
    j["hideSensitiveButtons"] = s.hideSensitiveButtons;
    j["showPasswordStrength"] = s.showPasswordStrength;
    j["compactMode"] = s.compactMode;
    j["theme"] = s.theme;
    j["cardOrder"] = s.cardOrder;
    // The argument's type picks the overload, which puts a nested object under this key.
    j["pagination"] = to_json(s.pagination);
    return j;
}

ordered_json to_json(const MfaSettings& s) {
    ordered_json j = ordered_json::object();
    j["enabled"] = s.enabled;
    // Written even when there is no secret, as null.
    j["secret"] = optional_text(s.secret);
    j["backupCodes"] = s.backupCodes;
    return j;
}

ordered_json to_json(const ImportExportSettings& s) {
    ordered_json j = ordered_json::object();
    j["autoBackup"] = s.autoBackup;
    j["backupInterval"] = s.backupInterval;
    j["lastBackup"] = optional_text(s.lastBackup);
    return j;
}

// Only gathers the five sections; the names used as keys here are the top level of the settings
// JSON.
ordered_json to_json(const AppSettings& s) {
    ordered_json j = ordered_json::object();
    j["autoLock"] = to_json(s.autoLock);
    j["passwordGenerator"] = to_json(s.passwordGenerator);
    j["ui"] = to_json(s.ui);
    j["mfa"] = to_json(s.mfa);
    j["importExport"] = to_json(s.importExport);
    return j;
}

}  // namespace korvane
