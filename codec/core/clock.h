// The time source of the decoder's idle rules, injected so tests run on a fake clock.
#pragma once

namespace korvane::codec {

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale.
    virtual double now_ms() = 0;
};

}  // namespace korvane::codec
