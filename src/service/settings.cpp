/*
 * Turns settings JSON into records and keeps "settings.json" and AppState in step when settings
 * change. Every record type has a read_in specialization with a table pairing each key with a
 * function that assigns one member; a nested section is read by the read_in of its own type. Text
 * enters through read_settings_record, while a JSON value enters through section_from_value, which
 * turns it back into text for the same tables. Reset and update both take the data-folder lock,
 * write the file and only then set the state, so a failed write leaves the state as it was.
 */
#include "service/settings.h"

#include <cstdio>

#include "dao/settings.h"
#include "dao/storage.h"
#include "util/json_pull.h"

namespace korvane {
namespace {

// Declared without a body: every record type brings its own specialization. A specialization must
// stand before the first table that uses it through section<>, so PaginationSettings comes before
// UiSettings, and AppSettings comes last.
template <class T>
fw::Result<T> read_in(JsonPull& in);

// Field readers: each assigns one member from the next value.
template <class R, class V, V R::*member>
fw::Result<void> assign(JsonPull& in, R& record, fw::Result<V> (*reader)(JsonPull&)) {
    auto value = reader(in);
    // On failure the member is not touched and the reader's error goes up unchanged.
    if (!value) return std::move(value).error();
    record.*member = std::move(*value);
    return {};
}

fw::Result<std::uint64_t> read_u64(JsonPull& in) { return read_unsigned(in, 64); }
fw::Result<std::uint32_t> read_u32(JsonPull& in) {
    // The cast below would drop the high bits of a larger number (4294967297 would become 1), so
    // it relies on the 32-bit bound passed here.
    auto v = read_unsigned(in, 32);
    if (!v) return std::move(v).error();
    return static_cast<std::uint32_t>(*v);
}

// The member pointer is a template argument, not a captured value, so each instantiation is a
// plain function that can sit in a constexpr table. The same holds for the wrappers that follow.
template <class R, bool R::*m>
fw::Result<void> boolean(JsonPull& in, R& r) {
    return assign<R, bool, m>(in, r, read_bool_field);
}
template <class R, std::uint64_t R::*m>
fw::Result<void> u64(JsonPull& in, R& r) {
    return assign<R, std::uint64_t, m>(in, r, read_u64);
}
template <class R, std::uint32_t R::*m>
fw::Result<void> u32(JsonPull& in, R& r) {
    return assign<R, std::uint32_t, m>(in, r, read_u32);
}
template <class R, std::string R::*m>
fw::Result<void> text(JsonPull& in, R& r) {
    return assign<R, std::string, m>(in, r, read_text_field);
}
template <class R, std::optional<std::string> R::*m>
fw::Result<void> optional_text(JsonPull& in, R& r) {
    return assign<R, std::optional<std::string>, m>(in, r, read_optional_text_field);
}
template <class R, std::vector<std::string> R::*m>
fw::Result<void> text_list(JsonPull& in, R& r) {
    return assign<R, std::vector<std::string>, m>(in, r, read_text_list_field);
}
// Reads the nested record whole into a new S and then moves it over the member. Keys missing
// inside a section that is present are therefore filled from the start record of read_in<S>, not
// from what the parent record held.
template <class R, class S, S R::*m>
fw::Result<void> section(JsonPull& in, R& r) {
    return assign<R, S, m>(in, r, read_in<S>);
}

template <>
fw::Result<AutoLockSettings> read_in(JsonPull& in) {
    using R = AutoLockSettings;
    // Row order matters as well as the names, because a JSON array is matched by position: [true,
    // 300, false, true] sets timeout to 300 and onBlur to true. The array size must follow the
    // number of rows; too small a size does not compile.
    static constexpr std::array<RecordField<R>, 4> kFields = {{
        {"enabled", boolean<R, &R::enabled>},
        {"timeout", u64<R, &R::timeout>},
        {"onMinimize", boolean<R, &R::onMinimize>},
        {"onBlur", boolean<R, &R::onBlur>},
    }};
    return read_record(in, "AutoLockSettings", kFields, R{}, false);
}

template <>
fw::Result<PasswordGeneratorSettings> read_in(JsonPull& in) {
    using R = PasswordGeneratorSettings;
    static constexpr std::array<RecordField<R>, 7> kFields = {{
        {"defaultLength", u64<R, &R::defaultLength>},
        {"includeUppercase", boolean<R, &R::includeUppercase>},
        {"includeLowercase", boolean<R, &R::includeLowercase>},
        {"includeNumbers", boolean<R, &R::includeNumbers>},
        {"includeSymbols", boolean<R, &R::includeSymbols>},
        {"excludeSimilar", boolean<R, &R::excludeSimilar>},
        {"customCharset", text<R, &R::customCharset>},
    }};
    return read_record(in, "PasswordGeneratorSettings", kFields, R{}, false);
}

template <>
fw::Result<PaginationSettings> read_in(JsonPull& in) {
    using R = PaginationSettings;
    // The wrapper has to match the member's exact type: pageSize is 32 bits wide, so u64 would not
    // compile here.
    static constexpr std::array<RecordField<R>, 2> kFields = {{
        {"enabled", boolean<R, &R::enabled>},
        {"pageSize", u32<R, &R::pageSize>},
    }};
    return read_record(in, "PaginationSettings", kFields, R{}, false);
}

template <>
fw::Result<UiSettings> read_in(JsonPull& in) {
    using R = UiSettings;
    static constexpr std::array<RecordField<R>, 6> kFields = {{
        {"hideSensitiveButtons", boolean<R, &R::hideSensitiveButtons>},
        {"showPasswordStrength", boolean<R, &R::showPasswordStrength>},
        {"compactMode", boolean<R, &R::compactMode>},
        {"theme", text<R, &R::theme>},
        {"cardOrder", text<R, &R::cardOrder>},
        {"pagination", section<R, PaginationSettings, &R::pagination>},
    }};
    // Starts from default_ui_settings() instead of R{}. If "pagination" is absent, its value comes
    // from that function; if it is present but incomplete, the gaps are filled from
    // PaginationSettings{}.
    return read_record(in, "UiSettings", kFields, default_ui_settings(), false);
}

template <>
fw::Result<MfaSettings> read_in(JsonPull& in) {
    using R = MfaSettings;
    static constexpr std::array<RecordField<R>, 3> kFields = {{
        {"enabled", boolean<R, &R::enabled>},
        {"secret", optional_text<R, &R::secret>},
        {"backupCodes", text_list<R, &R::backupCodes>},
    }};
    // The secret and backup codes are stored just as they stand in the JSON; unsealing is a
    // separate step in load_settings.
    return read_record(in, "MfaSettings", kFields, R{}, false);
}

template <>
fw::Result<ImportExportSettings> read_in(JsonPull& in) {
    using R = ImportExportSettings;
    static constexpr std::array<RecordField<R>, 3> kFields = {{
        {"autoBackup", boolean<R, &R::autoBackup>},
        {"backupInterval", u64<R, &R::backupInterval>},
        {"lastBackup", optional_text<R, &R::lastBackup>},
    }};
    return read_record(in, "ImportExportSettings", kFields, R{}, false);
}

template <>
fw::Result<AppSettings> read_in(JsonPull& in) {
    using R = AppSettings;
    static constexpr std::array<RecordField<R>, 5> kFields = {{
        {"autoLock", section<R, AutoLockSettings, &R::autoLock>},
        {"passwordGenerator", section<R, PasswordGeneratorSettings, &R::passwordGenerator>},
        {"ui", section<R, UiSettings, &R::ui>},
        {"mfa", section<R, MfaSettings, &R::mfa>},
        {"importExport", section<R, ImportExportSettings, &R::importExport>},
    }};
    // A section that is absent altogether keeps its value from default_settings().
    return read_record(in, "AppSettings", kFields, default_settings(), false);
}

template <class Section>
fw::Result<void> replace_section(Section& section, nlohmann::json&& value,
                                 std::string_view failure_key) {
    // Reads into a separate result first, so a bad value leaves the section as it was. A good one
    // replaces the whole section: keys it omits go back to defaults and do not keep their former
    // values.
    auto read = section_from_value<Section>(std::move(value));
    if (!read) return fw::Error(std::string(failure_key) + ": " + read.error().text());
    section = std::move(*read);
    return {};
}

}  // namespace

template <class T>
fw::Result<T> read_settings_record(std::string_view text, bool with_position) {
    JsonPull in(text, with_position);
    auto record = read_in<T>(in);
    if (!record) return record;
    // A record that was read in full is still dropped if finish() reports an error.
    if (auto end = in.finish(); !end) return std::move(end).error();
    return record;
}

// The template's body is in this source file, so other sources can link only against the types
// listed here. A new record type needs its own line.
template fw::Result<AppSettings> read_settings_record(std::string_view, bool);
template fw::Result<AutoLockSettings> read_settings_record(std::string_view, bool);
template fw::Result<PasswordGeneratorSettings> read_settings_record(std::string_view, bool);
template fw::Result<UiSettings> read_settings_record(std::string_view, bool);
template fw::Result<PaginationSettings> read_settings_record(std::string_view, bool);
template fw::Result<MfaSettings> read_settings_record(std::string_view, bool);
template fw::Result<ImportExportSettings> read_settings_record(std::string_view, bool);

fw::Result<AppSettings> parse_app_settings(std::string_view text) {
    return read_settings_record<AppSettings>(text, true);
}

fw::Result<AppSettings> load_settings(const fw::AppHandle& app) {
    auto text = read_settings_file(app);
    if (!text) return std::move(text).error();
    // The outer result tells whether reading worked, the inner optional whether there was any
    // text. No text is a normal case and gives the defaults.
    if (!text->has_value()) return default_settings();
    auto settings = parse_app_settings(**text);
    // A parse failure is not passed to the caller: it is logged and the defaults are returned,
    // without writing them to the file.
    if (!settings) {
        std::fprintf(stderr, "Failed to parse settings: %s, falling back to default\n",
                     settings.error().text().c_str());
        return default_settings();
    }
    // Works in place on the parsed record. Failures are only logged, so the remaining settings
    // still reach the caller.
    if (unseal_settings_secrets(app, *settings) > 0) {
        std::fputs("Failed to unseal the one-time-code secret or backup codes; they stay sealed\n",
                   stderr);
    }
    return settings;
}

fw::Result<AppSettings> reset_settings_to_default(const fw::AppHandle& app, AppState& state) {
    // The lock lasts as long as this variable, so it must keep a name and stay ahead of the write.
    auto folder = lock_data_folder();
    AppSettings defaults = default_settings();
    if (auto written = write_settings_file(app, defaults); !written) {
        return std::move(written).error();
    }
    state.settings.set(defaults);
    return defaults;
}

template <class Section>
fw::Result<Section> section_from_value(nlohmann::json&& value) {
    // A parsed value never holds invalid UTF-8, and its compact text lists object keys in
    // byte order, which is the order in which the fields are read.
    const std::string text = value.dump();
    value = nullptr;
    JsonPull in(text, false);
    // Must be set before reading starts. With it, [true, 20, 5] for the two pagination fields
    // fails with the "invalid length" message instead of "trailing characters".
    in.count_surplus_elements();
    return read_in<Section>(in);
}

// AppSettings is not in this list, because values replace single sections, never the whole record.
template fw::Result<AutoLockSettings> section_from_value(nlohmann::json&&);
template fw::Result<PasswordGeneratorSettings> section_from_value(nlohmann::json&&);
template fw::Result<UiSettings> section_from_value(nlohmann::json&&);
template fw::Result<PaginationSettings> section_from_value(nlohmann::json&&);
template fw::Result<MfaSettings> section_from_value(nlohmann::json&&);
template fw::Result<ImportExportSettings> section_from_value(nlohmann::json&&);

AppSettings get_settings_snapshot(AppState& state) { return state.settings.get(); }

fw::Result<void> apply_setting_update(AppSettings& settings, std::string_view key,
                                      nlohmann::json&& value) {
    // The key picks the member, and the member's type picks the reader. Pagination has no key of
    // its own and is changed as part of "ui".
    if (key == "ui") return replace_section(settings.ui, std::move(value), "invalid_ui_format");
    if (key == "mfa") return replace_section(settings.mfa, std::move(value), "invalid_mfa_format");
    if (key == "autoLock") {
        return replace_section(settings.autoLock, std::move(value), "invalid_autoLock_format");
    }
    if (key == "importExport") {
        return replace_section(settings.importExport, std::move(value),
                               "invalid_importExport_format");
    }
    if (key == "passwordGenerator") {
        return replace_section(settings.passwordGenerator, std::move(value),
                               "invalid_passwordGenerator_format");
    }
    return fw::Error("unsupported_setting_item: " + std::string(key));
}

fw::Result<AppSettings> update_settings_section(const fw::AppHandle& app, AppState& state,
                                                std::string_view key, nlohmann::json&& value) {
    auto folder = lock_data_folder();
    // The copy must be taken under the lock. Otherwise a "ui" and an "mfa" update could start from
    // the same copy, and the later write would undo the earlier one.
    AppSettings settings = get_settings_snapshot(state);
    if (auto applied = apply_setting_update(settings, key, std::move(value)); !applied) {
        // Prefixes add up: the key "theme" gives "apply_setting_failed: unsupported_setting_item:
        // theme".
        return fw::Error("apply_setting_failed: " + applied.error().text());
    }
    if (auto written = write_settings_file(app, settings); !written) {
        return std::move(written).error();
    }
    state.settings.set(settings);
    return settings;
}

nlohmann::ordered_json settings_response(const AppSettings& settings) {
    // The ordered type keeps insertion order; plain nlohmann::json would sort "settings" before
    // "success".
    nlohmann::ordered_json reply;
    reply["success"] = true;
    reply["settings"] = to_json(settings);
    return reply;
}

}  // namespace korvane
