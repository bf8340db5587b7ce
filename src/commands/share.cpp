/*
 * Connects the share commands to the share service: each function forwards its arguments and hands
 * back the service's reply or error. Building a share text passes the authentication guard first.
 */
#include "commands/share.h"

#include "service/import_export/share.h"
#include "service/password.h"

namespace korvane {

fw::Reply prepare_cimbar_payload(std::string master_password,
                                 std::optional<std::string> share_password,
                                 std::optional<std::vector<std::string>> selected_ids,
                                 const fw::AppHandle& app, AppState& state) {
    // The guard's own error becomes the reply, and the share service is not called.
    if (auto guard = ensure_authenticated(state); !guard) return std::move(guard).error();
    return prepare_share_payload(app, state, master_password, share_password, selected_ids);
}

fw::Reply prepare_cimbar_import(std::string data, bool share_password_set,
                                std::optional<std::string> share_password, std::string,
                                const fw::AppHandle&, AppState&) {
    // Decoding works from the text and the share password alone, so the other parameters stay
    // unnamed.
    return decode_share_payload(data, share_password_set, share_password);
}

fw::Reply import_cimbar_payload(std::string data, bool share_password_set,
                                std::string share_password, std::string master_password,
                                const fw::AppHandle& app, AppState& state) {
    auto received =
        import_share_payload(app, state, data, share_password_set, share_password, master_password);
    // The success reply is built only after this check; *received is the number reported as
    // importedCount.
    if (!received) return std::move(received).error();
    return nlohmann::json{
        {"importedCount", *received}, {"message", "import_completed"}, {"success", true}};
}

}  // namespace korvane
