/*
 * Delivers at most one reply to a command call through a sink, and answers with an error when a
 * channel is dropped unused. The sent flag and the sink sit together in shared state that moves
 * along with the channel.
 */
#include "korvane/fw/call.h"

#include <atomic>

#include "korvane/fw/envelope.h"

namespace korvane::fw {

namespace detail {
struct ReplyState {
    explicit ReplyState(ReplyChannel::Sink s) : sink(std::move(s)) {}
    std::atomic<bool> sent{false};
    ReplyChannel::Sink sink;
};
}  // namespace detail

ReplyChannel::ReplyChannel(Sink sink)
    : state_(std::make_shared<detail::ReplyState>(std::move(sink))) {}

ReplyChannel::ReplyChannel(ReplyChannel&&) noexcept = default;

ReplyChannel& ReplyChannel::operator=(ReplyChannel&& other) noexcept {
    if (this != &other) {
        // The local takes over the old state, so its destructor answers the call held until now
        // before the new state moves in.
        ReplyChannel dropped(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

ReplyChannel::~ReplyChannel() {
    // A moved-from channel has no state and owes no reply.
    if (!state_ || state_->sent.load()) return;
    try {
        send(Error("internal_error: no reply"));
    } catch (...) {
        // A destructor must not throw; the sink failing leaves nothing else to do.
    }
}

void ReplyChannel::send(Reply reply) {
    // The atomic exchange lets a single caller through even when two race; the others return
    // silently.
    if (!state_ || state_->sent.exchange(true)) return;
    auto sink = std::move(state_->sink);
    if (sink) sink(envelope(std::move(reply)));
}

bool ReplyChannel::is_sent() const { return !state_ || state_->sent.load(); }

std::string command_not_found_text(const std::string& name) {
    return "Command " + name + " not found";
}

}  // namespace korvane::fw
