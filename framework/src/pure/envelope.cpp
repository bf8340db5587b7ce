#include "korvane/fw/envelope.h"

namespace korvane::fw {

std::string strip_json_exception_prefix(std::string_view what) {
    if (what.starts_with("[json.exception.")) {
        const auto end = what.find("] ");
        if (end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return std::string(what);
}

Result<std::string> dump_compact(const nlohmann::json& value) {
    try {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& e) {
        return Error(strip_json_exception_prefix(e.what()));
    }
}

std::string ok_envelope(const nlohmann::json& value) {
    auto text = dump_compact(value);
    if (!text) return error_envelope(text.error().text());
    return "{\"ok\":true,\"value\":" + *text + "}";
}

std::string error_envelope(std::string_view text) {
    const nlohmann::json message = std::string(text);
    return "{\"ok\":false,\"error\":" +
           message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}";
}

std::string envelope(const Reply& reply) {
    return reply ? ok_envelope(reply.value()) : error_envelope(reply.error().text());
}

}  // namespace korvane::fw
