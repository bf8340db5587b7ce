#pragma once
// The test-control pieces the bridge and the automated window share: JSON answers, the
// scripted-dialog answers and the fixed clock.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "http_server.h"
#include "korvane/fw/dialog.h"
#include "util/time.h"

namespace korvane::bridge {

// 200 or `status` with the JSON type and no caching.
HttpResponse json_response(int status, std::string body);
HttpResponse text_response(int status, std::string body);

// 32 lower-case hex characters from the secure random source; ends the process with a
// message when that source fails.
std::string random_token(const char* program);

// The Host, token, Origin and size checks of a request head (fw::admit_bridge_request):
// a response to send instead, or nullopt to go on.
std::optional<HttpResponse> admit(const HttpRequest& req, std::uint16_t port, const std::string& token);

// POST /__test/dialog: {"kind":"open"|"save"|"message","answer":A} queues A for that kind.
HttpResponse answer_dialog(fw::ScriptedDialogs& dialogs, const std::string& body);

// POST /__test/clock: {"unixSeconds": N} fixes the core's clock at N seconds after the
// epoch (entry times and one-time codes read it); {"unixSeconds": null} gives the system
// clock back. The clock is the core's for as long as this object lives.
class TestClock {
public:
    HttpResponse set(const std::string& body);

private:
    TimePoint now() const;

    std::atomic<bool> fixed_{false};
    std::atomic<std::int64_t> seconds_{0};
    ScopedClock clock_{[this] { return now(); }};
};

}  // namespace korvane::bridge
