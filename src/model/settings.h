// The user's preferences: AppSettings and its sections, their defaults and their JSON form
// (every member, in declaration order; an absent optional text as null).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct AutoLockSettings {
    bool enabled = true;
    std::uint64_t timeout = 1800000;  // milliseconds; 0 means never
    bool onMinimize = true;
    bool onBlur = false;
    bool operator==(const AutoLockSettings&) const = default;
};

struct PasswordGeneratorSettings {
    std::uint64_t defaultLength = 16;
    bool includeUppercase = true;
    bool includeLowercase = true;
    bool includeNumbers = true;
    bool includeSymbols = true;
    bool excludeSimilar = true;
    std::string customCharset;
    bool operator==(const PasswordGeneratorSettings&) const = default;
};

struct PaginationSettings {
    bool enabled = false;
    std::uint32_t pageSize = 20;
    bool operator==(const PaginationSettings&) const = default;
};

// "system".
std::string default_theme();
// "usage".
std::string default_card_order();

struct UiSettings {
    bool hideSensitiveButtons = true;
    bool showPasswordStrength = true;
    bool compactMode = false;
    std::string theme = default_theme();
    std::string cardOrder = default_card_order();
    PaginationSettings pagination;
    bool operator==(const UiSettings&) const = default;
};

struct MfaSettings {
    bool enabled = false;
    // Plain in memory and sealed in the file; a value the data protection could not unseal
    // keeps its sealed text in memory too, so that it is written back exactly as stored.
    std::optional<std::string> secret;
    std::vector<std::string> backupCodes;
    bool operator==(const MfaSettings&) const = default;
};

struct ImportExportSettings {
    bool autoBackup = true;
    std::uint64_t backupInterval = 86400000;  // milliseconds
    std::optional<std::string> lastBackup;
    bool operator==(const ImportExportSettings&) const = default;
};

struct AppSettings {
    AutoLockSettings autoLock;
    PasswordGeneratorSettings passwordGenerator;
    UiSettings ui;
    MfaSettings mfa;
    ImportExportSettings importExport;
    bool operator==(const AppSettings&) const = default;
};

AppSettings default_settings();
UiSettings default_ui_settings();

// The JSON form of each record (reply form when dumped compact, file form when dumped with
// two-space indentation).
nlohmann::ordered_json to_json(const AutoLockSettings& s);
nlohmann::ordered_json to_json(const PasswordGeneratorSettings& s);
nlohmann::ordered_json to_json(const PaginationSettings& s);
nlohmann::ordered_json to_json(const UiSettings& s);
nlohmann::ordered_json to_json(const MfaSettings& s);
nlohmann::ordered_json to_json(const ImportExportSettings& s);
nlohmann::ordered_json to_json(const AppSettings& s);

}  // namespace korvane
