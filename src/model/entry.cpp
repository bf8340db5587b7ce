/*
 * Reads text members of password entries and fills in missing type members. To both readers a
 * non-object, a missing key and a non-string value all count as absent.
 */
#include "model/entry.h"

namespace korvane {

std::optional<std::string> get_string_field(const nlohmann::json& value, std::string_view key) {
    const std::string* text = find_string_field(value, key);
    if (text == nullptr) return std::nullopt;
    return *text;
}

const std::string* find_string_field(const nlohmann::json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
}

bool ensure_entry_type(nlohmann::json& entry) {
    // Copies, because the writes below change the entry and a pointer into it might not survive
    // them.
    const auto type_text = get_string_field(entry, "type");
    const auto data_type_text = get_string_field(entry, "dataType");
    // {"dataType":"card"} gives "card" for both and writes only "type"; {"type":5} gives
    // "password" for both and writes both.
    const std::string type = type_text ? *type_text : data_type_text ? *data_type_text : "password";
    const std::string data_type = data_type_text ? *data_type_text : type;
    bool changed = false;
    // An empty optional never equals a string, so a missing or non-text member is always written.
    if (type_text != type) {
        entry["type"] = type;
        changed = true;
    }
    if (data_type_text != data_type) {
        entry["dataType"] = data_type;
        changed = true;
    }
    return changed;
}

}  // namespace korvane
