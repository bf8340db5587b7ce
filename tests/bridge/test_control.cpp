/*
 * Builds the replies and handles the bodies of the test-control requests. admit screens a request
 * head and returns nullopt to let it pass, the same convention the HTTP server expects of its head
 * check. The dialog and clock handlers then parse a complete body strictly, answer 400 with an
 * error envelope if anything is off, and change state only after every check has passed. The
 * clock's state sits in atomics, since it can be set on one thread and read on another.
 */
#include "test_control.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

#include "korvane/fw/envelope.h"
#include "korvane/fw/loopback.h"
#include "korvane/fw/strict_json.h"

namespace korvane::bridge {

HttpResponse json_response(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.content_type = "application/json; charset=utf-8";
    r.headers["Cache-Control"] = "no-store";
    r.body = std::move(body);
    return r;
}

HttpResponse text_response(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

std::string random_token(const char* program) {
    unsigned char bytes[16];
    // RAND_bytes reports success only as 1. Ending the process here means no token is ever built
    // from unfilled bytes.
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::fprintf(stderr, "%s: the secure random source failed\n", program);
        std::exit(1);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    // Each byte gives two digits, high half first: 0xA7 becomes "a7", so 16 bytes make 32
    // characters.
    for (unsigned char b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

std::optional<HttpResponse> admit(const HttpRequest& req, std::uint16_t port, const std::string& token) {
    // Comes first because the header map kept only the first of the repeated values; the checks
    // below would judge that one and never see the other.
    if (req.repeated_header) return text_response(400, "repeated header");
    fw::BridgeRequestHead head;
    head.method = req.method;
    head.path = req.path;
    head.host = req.header("host");
    head.token = req.header("x-korvane-test-token");
    head.origin = req.header("origin");
    if (auto len = req.header("content-length")) {
        head.content_length = parse_content_length(*len);
        // An unreadable length has to stop here, because passed on as nullopt it would look like a
        // request without the header.
        if (!head.content_length) return text_response(400, "bad Content-Length");
    }
    // The mere presence of Transfer-Encoding counts, whatever its value, since the server reads
    // bodies by Content-Length alone.
    head.has_body_without_length = req.header("transfer-encoding").has_value();
    const auto admission = fw::admit_bridge_request(head, port, token);
    // Status 0 means admitted; any other value is the HTTP status to answer with.
    if (admission.status == 0) return std::nullopt;
    return text_response(admission.status, status_text(admission.status));
}

HttpResponse answer_dialog(fw::ScriptedDialogs& dialogs, const std::string& body) {
    auto doc = fw::parse_strict_json(body);
    if (!doc) return json_response(400, fw::error_envelope(doc.error().text()));
    if (!doc->is_object()) return json_response(400, fw::error_envelope("expected an object"));
    const auto kind = doc->find("kind");
    const auto answer = doc->find("answer");
    if (kind == doc->end() || !kind->is_string()) {
        return json_response(400, fw::error_envelope("kind must be open, save or message"));
    }
    // A missing answer is tested apart from null, because null is a valid answer for open and
    // save.
    if (answer == doc->end()) return json_response(400, fw::error_envelope("answer is missing"));
    if (*kind == "message") {
        if (!answer->is_boolean()) {
            return json_response(400, fw::error_envelope("a message answer is true or false"));
        }
        dialogs.queue_answer(fw::DialogKind::kMessage, *answer);
    } else if (*kind == "open" || *kind == "save") {
        // The type is tested before the text is fetched. "/tmp/a" and null pass; "tmp/a", an empty
        // string and a number do not.
        const bool path_ok = answer->is_null() ||
                             (answer->is_string() && answer->get<std::string>().starts_with('/'));
        if (!path_ok) {
            return json_response(
                400, fw::error_envelope("an open or save answer is an absolute path or null"));
        }
        dialogs.queue_answer(*kind == "open" ? fw::DialogKind::kOpen : fw::DialogKind::kSave,
                             *answer);
    } else {
        return json_response(400, fw::error_envelope("kind must be open, save or message"));
    }
    return json_response(200, fw::ok_envelope(nullptr));
}

HttpResponse TestClock::set(const std::string& body) {
    auto doc = fw::parse_strict_json(body);
    if (!doc) return json_response(400, fw::error_envelope(doc.error().text()));
    // A body that is not an object is mapped to end(), so it gets the same 400 as a missing key.
    const auto seconds = doc->is_object() ? doc->find("unixSeconds") : doc->end();
    if (seconds == doc->end() || !(seconds->is_null() || seconds->is_number_integer())) {
        return json_response(400, fw::error_envelope("unixSeconds is a whole number or null"));
    }
    if (seconds->is_null()) {
        fixed_.store(false);
    } else {
        // The value is stored before the flag. In the reverse order a reader could see the clock
        // as fixed while seconds_ still held its old value, at first 0, the epoch itself.
        seconds_.store(seconds->get<std::int64_t>());
        fixed_.store(true);
    }
    return json_response(200, fw::ok_envelope(nullptr));
}

TimePoint TestClock::now() const {
    // While fixed, the clock stands still: every call gives the same instant until set is called
    // again.
    if (!fixed_.load()) return std::chrono::system_clock::now();
    return TimePoint{std::chrono::seconds{seconds_.load()}};
}

}  // namespace korvane::bridge
