// One call of the page as the bridge hands it to an invoke handler, and the channel through
// which exactly one reply goes back.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"

namespace korvane::fw {

namespace detail {
struct ReplyState;
}

// Carries one reply to the page. Move-only; send() may be called from any thread.
// The first send() wins and later ones do nothing. A channel destroyed without having sent
// answers "internal_error: no reply", so a call can never end without a reply.
class ReplyChannel {
  public:
    // Receives the finished envelope text exactly once. The window layer marshals it to the
    // main thread itself; the test bridge writes it as an HTTP body. Called on the thread
    // that sends (or that destroys the channel unsent).
    using Sink = std::function<void(std::string envelope_text)>;

    explicit ReplyChannel(Sink sink);
    ReplyChannel(ReplyChannel&&) noexcept;
    ReplyChannel& operator=(ReplyChannel&&) noexcept;
    ReplyChannel(const ReplyChannel&) = delete;
    ReplyChannel& operator=(const ReplyChannel&) = delete;
    ~ReplyChannel();

    // Writes `reply` as an envelope (see envelope.h) and hands it to the sink, unless a
    // reply was sent already.
    void send(Reply reply);
    // True once a reply went out through this channel (or the channel was moved from).
    bool is_sent() const;

  private:
    std::shared_ptr<detail::ReplyState> state_;
};

// One call of the page: the command name, its argument object, the reply channel, the label
// of the calling window and the application handle.
struct Call {
    std::string name;
    nlohmann::json args = nlohmann::json::object();
    ReplyChannel reply;
    std::string window = "main";
    AppHandle app;
};

// Takes a call. Returns true after taking it over (the reply then comes from a task), false
// leaving the call untouched when the name is not one of its commands; the bridge then
// answers "Command {} not found". Called on the main thread.
using InvokeHandler = std::function<bool(Call&)>;

// The bridge's answer to a call no handler took.
std::string command_not_found_text(const std::string& name);

}  // namespace korvane::fw
