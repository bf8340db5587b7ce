/*
 * Turns backup, restore, export and import requests into service calls and shapes their results as
 * replies. Errors from the service pass through unchanged. Restoring and resolved importing share
 * counted_reply, while a new backup goes through backup_reply, which splices the payload into
 * already written JSON text. The session state and the passwords are only handed on to the
 * service.
 */
#include "commands/import_export.h"

#include <utility>

#include "service/import_export/analysis.h"
#include "service/import_export/backup.h"
#include "service/import_export/import.h"
#include "service/import_export/plain.h"
#include "util/json_scan.h"

namespace korvane {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// {"success": true, "message": message, count_key: count}, members in that order.
ordered_json counted_reply(const char* message, const char* count_key, std::uint64_t count) {
    // Plain nlohmann::json sorts its keys, which would put "message" before "success"; the ordered
    // type keeps insertion order.
    ordered_json reply = ordered_json::object();
    reply["success"] = true;
    reply["message"] = message;
    reply[count_key] = count;
    return reply;
}

// {"success": true, "backupData": the document}, members in that order. The payload, the whole
// vault in Base64, goes into the reply text as it stands rather than through a JSON value.
fw::JsonText backup_reply(BackupFile backup) {
    // The payload is taken out before the member is overwritten. It is then set to an empty
    // string, not left absent, because the search below needs the text "payload":"" in the frame.
    std::string payload = std::move(backup.payload).value_or(std::string());
    backup.payload = std::string();
    ordered_json reply = ordered_json::object();
    reply["success"] = true;
    reply["backupData"] = to_json(backup);
    // The document's other texts are the version and the time, so the empty payload is the one
    // place where this stands.
    const std::string frame = reply.dump();
    static constexpr std::string_view kEmptyPayload = R"("payload":"")";
    // The pattern is 12 characters long, so `at` lands 10 past its start, on the first of the two
    // empty quotes. A match at 60 gives 70: characters 0 to 69 are copied, the payload is written
    // as a JSON string, and copying resumes at 72, after both quotes. The pattern has no space
    // after the colon, so it relies on dump() being called without indentation.
    const std::size_t at = frame.find(kEmptyPayload) + kEmptyPayload.size() - 2;
    fw::JsonText text;
    text.reserve(frame.size() + payload.size());
    text.out().append(frame, 0, at);
    append_written_string(text.out(), payload);
    text.out().append(frame, at + 2);
    return text;
}

}  // namespace

fw::Reply create_backup(std::string backup_password, std::string master_password,
                        const fw::AppHandle& app, AppState& state) {
    fw::Result<BackupFile> backup =
        create_backup_file(app, state, backup_password, master_password);
    if (!backup) return std::move(backup).error();
    return backup_reply(std::move(*backup));
}

fw::Reply restore_backup(BackupFile backup_data, std::string backup_password,
                         std::string master_password, std::optional<bool> dry_run,
                         const fw::AppHandle& app, AppState& state) {
    // Leaving `dry_run` out means a real restore.
    const bool checking = dry_run.value_or(false);
    fw::Result<std::uint64_t> count = restore_backup_file(app, state, backup_data, backup_password,
                                                          master_password, checking);
    if (!count) return std::move(count).error();
    return counted_reply(checking ? "restore_checked" : "restore_success", "restoredCount", *count);
}

fw::Reply export_data(json passwords, std::string format) {
    fw::Result<std::string> text = export_entries_text(passwords, format);
    if (!text) return std::move(text).error();
    // The export text becomes one JSON string value; it is not parsed back into a structure.
    return json(std::move(*text));
}

fw::Reply import_data(std::string data, std::string format) {
    return import_entries_text(data, format);
}

fw::Reply analyze_import_data(json passwords, std::string master_password, const fw::AppHandle& app,
                              AppState& state) {
    // `passwords` must be a JSON array, since get_ref throws a type error for any other kind. The
    // entries are offered to the service by move, so `passwords` must not be read afterwards.
    fw::Result<ImportAnalysis> analysis =
        analyze_import(app, state, std::move(passwords.get_ref<json::array_t&>()), master_password);
    if (!analysis) return std::move(analysis).error();
    ordered_json reply = ordered_json::object();
    reply["success"] = true;
    // Has to be worked out before the next statement, which moves the analysis away along with its
    // conflicts.
    reply["requiresPreview"] = !analysis->conflicts.empty();
    reply["analysis"] = analysis_to_json(std::move(*analysis));
    return reply;
}

fw::Reply process_import_with_resolution(json passwords, ImportResolution resolution,
                                         std::string master_password, const fw::AppHandle& app,
                                         AppState& state) {
    // The same precondition as in analyze_import_data holds: `passwords` has to be an array.
    fw::Result<std::uint64_t> count = import_with_resolution(
        app, state, std::move(passwords.get_ref<json::array_t&>()), resolution, master_password);
    if (!count) return std::move(count).error();
    return counted_reply("import_completed", "importedCount", *count);
}

}  // namespace korvane
