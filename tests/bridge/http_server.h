#pragma once
// A small HTTP/1.1 server for the test bridge: 127.0.0.1 only, one thread per connection,
// keep-alive, bodies by Content-Length only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::bridge {

struct HttpRequest {
    std::string method;
    std::string target;  // as sent, query included
    std::string path;    // target without query and fragment
    // Lower-case names. A repeated header keeps its first value; `repeated` names them.
    std::map<std::string, std::string> headers;
    bool repeated_header = false;
    std::string body;

    [[nodiscard]] std::optional<std::string_view> header(const std::string& lower_name) const;
};

struct HttpResponse {
    int status = 200;
    std::string content_type = "text/plain; charset=utf-8";
    std::map<std::string, std::string> headers;  // extra headers, written as given
    std::string body;
    bool head_only = false;  // answer to HEAD: Content-Length of the body, no body bytes
};

// Looks at a request head before its body is read. Returns a response to send instead of
// reading the body (the connection is then closed if a body was announced), or nullopt to
// go on. `body` of the request is empty at this point.
using HeadCheck = std::function<std::optional<HttpResponse>(const HttpRequest&)>;
// Answers a complete request. May block until the answer is ready.
using Handler = std::function<HttpResponse(HttpRequest&)>;

class HttpServer {
public:
    // Binds 127.0.0.1:`port` (0 lets the kernel choose). Fails with the OS text.
    [[nodiscard]] std::optional<std::string> bind(std::uint16_t port);
    [[nodiscard]] std::uint16_t port() const { return port_; }
    // Accepts connections forever, one detached thread each.
    [[noreturn]] void serve(HeadCheck check, Handler handler);

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// The value of a Content-Length header: decimal digits only; nullopt otherwise.
[[nodiscard]] std::optional<std::uint64_t> parse_content_length(std::string_view text);

// The reason phrase of a status code.
[[nodiscard]] const char* status_text(int status);

}  // namespace korvane::bridge
