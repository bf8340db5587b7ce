// Records of the data-exchange commands that arrive as arguments: the backup document and
// the user's import decisions. Their readers name kinds, never content.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "korvane/fw/result.h"

namespace korvane {

// The backup document; written with all six keys in this order, absent values as null.
struct BackupFile {
    std::string version;
    std::optional<std::string> timestamp;
    std::optional<std::string> payload;
    std::optional<std::string> encrypted;
    std::optional<std::string> iv;
    std::optional<std::string> salt;

    // From an object (other keys ignored; absent or null optionals read as absent) or an
    // array of one to six values in key order. Fails with "missing field `version`",
    // "invalid type: {kind}, expected a string", "invalid type: {kind}, expected struct
    // BackupFile", "invalid length 0, expected struct BackupFile with 6 elements" or
    // "invalid length {n}, expected fewer elements in array".
    static fw::Result<BackupFile> from_arg(nlohmann::json&& value);
};

nlohmann::ordered_json to_json(const BackupFile& backup);

// The user's choices for an import: the mode and a decision per incoming entry id.
struct ImportResolution {
    std::string mode;
    std::map<std::string, std::string> conflicts;

    // From an object (other keys ignored) or an array of exactly two values, mode first.
    // Fails with "missing field `{}`", "invalid type: {kind}, expected a string",
    // "invalid type: {kind}, expected a map", "invalid type: {kind}, expected struct
    // ImportResolution", "invalid length {n}, expected struct ImportResolution with 2
    // elements" or "invalid length {n}, expected fewer elements in array".
    static fw::Result<ImportResolution> from_arg(nlohmann::json&& value);
};

}  // namespace korvane
