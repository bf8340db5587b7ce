/*
 * Listens on a loopback TCP port and answers HTTP/1.1 requests, each connection on its own thread
 * that loops until the connection ends. One buffer per connection carries the bytes: they are
 * appended as they arrive, the head is cut off and parsed, then the body, and whatever remains
 * starts the next request. The caller's check sees the head before the body is collected; its
 * handler sees the complete request. bind must succeed before serve is called. Connections share
 * the check and the handler, so both must stand concurrent calls.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace korvane::bridge {

namespace {

constexpr std::size_t kMaxHeadBytes = 64 * 1024;
// Once a request has begun, the longest pause between two of its pieces; a client that stops
// short of its Content-Length is dropped after it rather than holding its thread for good.
constexpr int kReadTimeoutMs = 5000;

// Changes A to Z only, whatever the locale, so header names and the few values compared here match
// in any letter case.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The result points into the caller's text and must not outlive it; parse_head copies it into a
// string at once.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error return; without it SIGPIPE would by default end the whole
        // process.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Sends `head` and then `body` with as few calls as the socket allows: one, as a rule, so a
// large reply is not split into a lone small packet and the rest.
bool send_two(int fd, std::string_view head, std::string_view body) {
    while (!head.empty()) {
        // iovec has no const form, so the casts are needed; sendmsg only reads through these
        // pointers.
        iovec parts[2] = {{const_cast<char*>(head.data()), head.size()},
                          {const_cast<char*>(body.data()), body.size()}};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = body.empty() ? 1 : 2;
        const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        auto sent = static_cast<std::size_t>(n);
        // A short send is charged to the head first and the rest to the body. With a head of 150
        // bytes, a body of 1000 and 400 sent, the head loses 150 and the body 250; the loop then
        // ends and send_all sends the other 750.
        const std::size_t from_head = std::min(sent, head.size());
        head.remove_prefix(from_head);
        body.remove_prefix(sent - from_head);
    }
    return send_all(fd, body);
}

// Returns false when the socket fails, after which the connection is of no more use. Extra headers
// go out unescaped, so names and values must hold no line breaks.
bool write_response(int fd, const HttpResponse& r, bool close) {
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + status_text(r.status) +
                       "\r\nContent-Type: " + r.content_type +
                       "\r\nContent-Length: " + std::to_string(r.body.size()) + "\r\n";
    for (const auto& [name, value] : r.headers) head += name + ": " + value + "\r\n";
    if (close) head += "Connection: close\r\n";
    head += "\r\n";
    // Content-Length above still counts the whole body when head_only holds back its bytes, as a
    // reply to HEAD needs.
    return send_two(fd, head, r.head_only ? std::string_view() : std::string_view(r.body));
}

// kEnded covers both a peer that closed and a socket error: nobody is left to answer. kTimedOut is
// kept apart because that client can still be sent a 408.
enum class Fill { kDone, kEnded, kTimedOut };

// Reads until `buf` holds at least `want` bytes. Waits without limit for the first byte of a
// request (an idle kept-alive connection), at most kReadTimeoutMs for every later piece.
Fill fill(int fd, std::string& buf, std::size_t want) {
    char chunk[65536];
    while (buf.size() < want) {
        if (!buf.empty()) {
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, kReadTimeoutMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return Fill::kEnded;
            if (ready == 0) return Fill::kTimedOut;
        }
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fill::kEnded;
        // One recv may bring more than was wanted, such as body bytes or the start of the next
        // request. They stay in buf for the caller.
        buf.append(chunk, static_cast<std::size_t>(n));
    }
    return Fill::kDone;
}

void time_out(int fd) {
    write_response(fd, {408, "text/plain; charset=utf-8", {}, "request timeout"}, true);
}

// Reads and drops what the client still sends, up to a few MiB or one idle second.
void drain(int fd, std::size_t already) {
    // With this timeout a silent client makes recv fail after one second, which ends the loop
    // below just as a closed connection does.
    timeval idle{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
    char chunk[65536];
    for (std::size_t total = already; total < (8u << 20);) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        total += static_cast<std::size_t>(n);
    }
}

// Parses the head in `text` (without the blank line). False for a malformed head.
bool parse_head(std::string_view text, HttpRequest& req) {
    const std::size_t line_end = text.find("\r\n");
    std::string_view line = text.substr(0, line_end);
    // The target is what lies between the first and the last space. In "GET /a HTTP/1.1" these are
    // at 3 and 6, which gives "/a"; a line with a single space has no target and is refused.
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1) return false;
    req.method = std::string(line.substr(0, sp1));
    req.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    if (line.substr(sp2 + 1) != "HTTP/1.1" && line.substr(sp2 + 1) != "HTTP/1.0") return false;
    // Only targets that start with a slash pass, so "*" and full URLs are malformed here.
    if (req.target.empty() || req.target.front() != '/') return false;
    req.path = req.target.substr(0, req.target.find_first_of("?#"));
    // A head without headers has no line break at all; pos then starts at the end and the loop is
    // skipped.
    std::size_t pos = line_end == std::string_view::npos ? text.size() : line_end + 2;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view h = text.substr(pos, end - pos);
        const std::size_t colon = h.find(':');
        if (colon == std::string_view::npos || colon == 0) return false;
        std::string name = lower(h.substr(0, colon));
        // Refuses a space before the colon, as in "Host : x", and an indented continuation line
        // that happens to contain a colon.
        if (name.find_first_of(" \t") != std::string::npos) return false;
        // emplace leaves an existing entry alone, so the first value wins and the flag records the
        // repeat, even if both values are equal. Names are already in lower case, so "Host" and
        // "HOST" collide.
        if (!req.headers.emplace(std::move(name), std::string(trim(h.substr(colon + 1)))).second) {
            req.repeated_header = true;
        }
        pos = end + 2;
    }
    return true;
}

void serve_connection(int fd, const HeadCheck& check, const Handler& handler) {
    std::string buf;
    for (;;) {
        // The + 3 below allows for the blank line: a head of exactly 65536 bytes is complete at
        // 65540, so 65539 bytes without an end still merit another read.
        std::size_t head_end;
        // The cap holds however the head is cut into pieces: a head that ends past it is
        // refused as well as one that has not ended by then.
        while ((head_end = buf.find("\r\n\r\n")) == std::string::npos &&
               buf.size() <= kMaxHeadBytes + 3) {
            // Asks for just one byte more, so it returns as soon as anything arrives; the search
            // for the blank line is then repeated.
            const Fill got = fill(fd, buf, buf.size() + 1);
            if (got == Fill::kTimedOut) return time_out(fd);
            if (got != Fill::kDone) return;
        }
        if (head_end == std::string::npos || head_end > kMaxHeadBytes) {
            write_response(fd, {431, "text/plain; charset=utf-8", {}, "header too large"}, true);
            return;
        }
        HttpRequest req;
        if (!parse_head(std::string_view(buf).substr(0, head_end), req)) {
            write_response(fd, {400, "text/plain; charset=utf-8", {}, "bad request"}, true);
            return;
        }
        // Drops the head and its four closing bytes. What is left is the start of the body or,
        // without one, the next request.
        buf.erase(0, head_end + 4);
        // This views a string inside req, so it is evaluated before the handler, which may change
        // req, gets hold of it.
        const auto connection = req.header("connection");
        const bool close = connection && lower(*connection) == "close";
        if (auto refusal = check(req)) {
            // The connection ends with an unread body; a little of it is drained first so the
            // client, still sending, gets to read the answer.
            write_response(fd, *refusal, true);
            ::shutdown(fd, SHUT_WR);
            // Closing a socket with unread input makes TCP reset the connection, which can destroy
            // an answer the client has not read yet. Bytes already in buf count towards the limit.
            drain(fd, buf.size());
            return;
        }
        // Without this header the body stays empty and the handler runs at once.
        if (auto len = req.header("content-length")) {
            const auto parsed = parse_content_length(*len);
            if (!parsed) {
                write_response(fd, {400, "text/plain; charset=utf-8", {}, "bad request"}, true);
                return;
            }
            // There is no size limit at this point; check has seen the same header and is the
            // place to refuse a large body.
            const auto n = static_cast<std::size_t>(*parsed);
            // A client that sent this header may hold its body back until it gets the interim
            // reply, so the reply has to precede the read.
            if (auto expect = req.header("expect"); expect && lower(*expect) == "100-continue") {
                if (!send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n")) return;
            }
            const Fill got = fill(fd, buf, n);
            if (got == Fill::kTimedOut) return time_out(fd);
            if (got != Fill::kDone) return;
            req.body = buf.substr(0, n);
            // Leaves bytes beyond the body in place: a client may send its next request without
            // waiting for this answer.
            buf.erase(0, n);
        }
        HttpResponse response = handler(req);
        if (!write_response(fd, response, close) || close) return;
    }
}

}  // namespace

std::optional<std::string_view> HttpRequest::header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

// At most 15 digits are taken, so the largest value is 999999999999999 and the sum cannot overflow
// 64 bits. "120" builds up as 1, 12, 120; an empty text, a sign or a space gives nullopt.
std::optional<std::uint64_t> parse_content_length(std::string_view text) {
    if (text.empty() || text.size() > 15) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

const char* status_text(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 411: return "Length Required";
        case 413: return "Content Too Large";
        case 431: return "Request Header Fields Too Large";
        default: return "Error";
    }
}

// Success is nullopt and failure is the text, so a result that tests true means an error.
std::optional<std::string> HttpServer::bind(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return std::string(std::strerror(errno));
    // Lets a restarted server take the same port while old connections still linger in TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 64) != 0) {
        return std::string(std::strerror(errno));
    }
    // Reads the address back because with port 0 only the kernel knows which port was chosen;
    // port() reports this value.
    socklen_t len = sizeof addr;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return std::string(std::strerror(errno));
    }
    port_ = ntohs(addr.sin_port);
    return std::nullopt;
}

void HttpServer::serve(HeadCheck check, Handler handler) {
    for (;;) {
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The threads hold references to serve's own parameters. That works because serve never
        // returns; a version that did would leave detached threads with dangling references. The
        // descriptor is captured by value, and this thread closes it once, however the connection
        // ended.
        std::thread([client, &check, &handler] {
            serve_connection(client, check, handler);
            ::close(client);
        }).detach();
    }
}

}  // namespace korvane::bridge
