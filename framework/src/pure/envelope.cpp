/*
 * Builds the JSON text that carries a command's result, with "ok" and either "value" or "error". A
 * value that cannot be serialised turns into an error envelope. Replies already written as JSON
 * text are spliced in without being parsed again.
 */
#include "korvane/fw/envelope.h"

namespace korvane::fw {

// "[json.exception.type_error.316] invalid UTF-8" becomes "invalid UTF-8"; text without the
// closing bracket and space is kept whole.
std::string strip_json_exception_prefix(std::string_view what) {
    if (what.starts_with("[json.exception.")) {
        const auto end = what.find("] ");
        if (end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return std::string(what);
}

namespace {

template <class Json>
Result<std::string> dump_strict(const Json& value) {
    try {
        // Strict handling throws on invalid UTF-8 instead of silently altering the value, and -1
        // selects output without line breaks.
        return value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& e) {
        return Error(strip_json_exception_prefix(e.what()));
    }
}

template <class Json>
std::string ok_envelope_of(const Json& value) {
    auto text = dump_strict(value);
    if (!text) return error_envelope(text.error().text());
    return "{\"ok\":true,\"value\":" + *text + "}";
}

}  // namespace

Result<std::string> dump_compact(const nlohmann::json& value) { return dump_strict(value); }
template <>
Result<std::string> dump_compact(const nlohmann::ordered_json& value) {
    return dump_strict(value);
}

std::string ok_envelope(const nlohmann::json& value) { return ok_envelope_of(value); }
template <>
std::string ok_envelope(const nlohmann::ordered_json& value) {
    return ok_envelope_of(value);
}

// Invalid UTF-8 is replaced here instead of raising an error, because ok_envelope_of() relies on
// this function after its own serialisation has failed.
std::string error_envelope(std::string_view text) {
    const nlohmann::json message = std::string(text);
    return "{\"ok\":false,\"error\":" +
           message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}";
}

std::string envelope(const Reply& reply) {
    if (!reply) return error_envelope(reply.error().text());
    if (const JsonText* written = reply.json_text()) {
        std::string out;
        out.reserve(JsonText::kOkOpen.size() + written->text().size() + 1);
        out.append(JsonText::kOkOpen).append(written->text()).push_back('}');
        return out;
    }
    return reply.visit_value([](const auto& value) { return ok_envelope(value); });
}

std::string envelope(Reply&& reply) {
    // A reply being given up can hand over its text, whereas the const overload has to build a new
    // string.
    if (JsonText* written = reply.json_text()) return std::move(*written).take_envelope();
    return envelope(static_cast<const Reply&>(reply));
}

}  // namespace korvane::fw
