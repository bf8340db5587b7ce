/*
 * Turns JSON arguments into the records of the data-exchange commands and writes the backup record
 * back to JSON. Each reader first maps the object form or the array form to pointers into the JSON
 * value, then checks kinds and moves the texts out through those pointers, so both forms share one
 * set of checks. The argument is used up on the way, even when reading fails halfway.
 */
#include "model/exchange.h"

#include <array>

namespace korvane {
namespace {

using nlohmann::json;

fw::Error invalid_type(const json& v, const std::string& expected) {
    return fw::Error(std::string("invalid type: ") + fw::json_kind_name(v) + ", expected " +
                     expected);
}

// A null pointer stands for a key or array place that was not given, and reads the same as a JSON
// null. Text is moved out, not copied.
fw::Result<std::optional<std::string>> optional_text(json* v) {
    if (!v || v->is_null()) return std::optional<std::string>();
    if (!v->is_string()) return invalid_type(*v, "a string");
    return std::optional<std::string>(std::move(v->get_ref<std::string&>()));
}

fw::Result<std::map<std::string, std::string>> text_map(json& v) {
    if (!v.is_object()) return invalid_type(v, "a map");
    std::map<std::string, std::string> out;
    for (auto& [key, value] : v.items()) {
        // One value that is not text fails the whole map; the entries before it have already lost
        // their text to `out`.
        if (!value.is_string()) return invalid_type(value, "a string");
        out.emplace(key, std::move(value.get_ref<std::string&>()));
    }
    return out;
}

fw::Error too_long(std::size_t n) {
    return fw::Error("invalid length " + std::to_string(n) + ", expected fewer elements in array");
}

}  // namespace

fw::Result<BackupFile> BackupFile::from_arg(json&& value) {
    // The order here is also the order of the array form, and index 0 must stay the required
    // version.
    static constexpr std::array<const char*, 6> kKeys = {"version",   "timestamp", "payload",
                                                         "encrypted", "iv",        "salt"};
    // Points into `value`, which must not gain or lose elements while these are in use. A slot
    // left null means absent.
    std::array<json*, 6> slots{};
    if (value.is_object()) {
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            auto it = value.find(kKeys[i]);
            if (it != value.end()) slots[i] = &*it;
        }
        // Only a missing key is caught here; a version of null passes and fails the string check
        // below.
        if (!slots[0]) return fw::Error("missing field `version`");
    } else if (value.is_array()) {
        if (value.empty()) {
            return fw::Error("invalid length 0, expected struct BackupFile with 6 elements");
        }
        if (value.size() > kKeys.size()) return too_long(value.size());
        // An array of three fills version, timestamp and payload; the last three slots stay null
        // and read as absent.
        for (std::size_t i = 0; i < value.size(); ++i) slots[i] = &value[i];
    } else {
        return invalid_type(value, "struct BackupFile");
    }
    // Slot 0 is set on every path that gets here: objects without a version and empty arrays have
    // already returned.
    if (!slots[0]->is_string()) return invalid_type(*slots[0], "a string");
    BackupFile backup;
    backup.version = std::move(slots[0]->get_ref<std::string&>());
    // Must follow kKeys without its first key, since slot i goes to fields[i - 1]: slot 2,
    // payload, lands in fields[1].
    std::optional<std::string>* fields[] = {&backup.timestamp, &backup.payload, &backup.encrypted,
                                            &backup.iv, &backup.salt};
    for (std::size_t i = 1; i < kKeys.size(); ++i) {
        auto text = optional_text(slots[i]);
        if (!text) return std::move(text).error();
        *fields[i - 1] = std::move(*text);
    }
    return backup;
}

nlohmann::ordered_json to_json(const BackupFile& backup) {
    auto opt = [](const std::optional<std::string>& v) {
        return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
    };
    // ordered_json keeps insertion order, so the assignments below fix the key order of the
    // document.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["version"] = backup.version;
    j["timestamp"] = opt(backup.timestamp);
    j["payload"] = opt(backup.payload);
    j["encrypted"] = opt(backup.encrypted);
    j["iv"] = opt(backup.iv);
    j["salt"] = opt(backup.salt);
    return j;
}

fw::Result<ImportResolution> ImportResolution::from_arg(json&& value) {
    json* mode = nullptr;
    json* conflicts = nullptr;
    if (value.is_object()) {
        if (auto it = value.find("mode"); it != value.end()) mode = &*it;
        if (auto it = value.find("conflicts"); it != value.end()) conflicts = &*it;
        // The mode is checked first, so an empty object is answered with the missing mode only.
        if (!mode) return fw::Error("missing field `mode`");
        if (!conflicts) return fw::Error("missing field `conflicts`");
    } else if (value.is_array()) {
        if (value.size() < 2) {
            return fw::Error("invalid length " + std::to_string(value.size()) +
                             ", expected struct ImportResolution with 2 elements");
        }
        // Unlike the backup document, this array has no optional places: one value is too few and
        // three are too many.
        if (value.size() > 2) return too_long(value.size());
        mode = &value[0];
        conflicts = &value[1];
    } else {
        return invalid_type(value, "struct ImportResolution");
    }
    if (!mode->is_string()) return invalid_type(*mode, "a string");
    // A null is not taken as an empty map: it fails as an invalid type, while {} gives no
    // decisions.
    auto map = text_map(*conflicts);
    if (!map) return std::move(map).error();
    return ImportResolution{std::move(mode->get_ref<std::string&>()), std::move(*map)};
}

}  // namespace korvane
