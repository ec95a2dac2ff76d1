#pragma once
// What the progress display tells beside the byte counter: the speed over the last seconds, the
// time left, how long the request has waited for its first byte and how long no byte came.
// Fed with the running byte count and the time; Qt-free and clock-free, so tests give the time.
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

namespace vx {

class TransferMeter {
  public:
    using Clock = std::chrono::steady_clock;

    void Start(Clock::time_point now);
    // The running byte count at `now` (never smaller than before).
    void Sample(Clock::time_point now, std::int64_t bytes);

    std::int64_t Bytes() const { return bytes_; }
    bool AnyByte() const { return bytes_ > 0; }
    // Bytes per second over the last few seconds; 0 until two samples lie apart.
    double BytesPerSecond() const;
    // Whole seconds since the start (while no byte came) or since the last new byte.
    int SecondsWaiting(Clock::time_point now) const;

  private:
    struct Point {
        Clock::time_point at;
        std::int64_t bytes;
    };
    Clock::time_point start_{};
    Clock::time_point lastByte_{};
    std::int64_t bytes_ = 0;
    std::deque<Point> window_; // samples of the last seconds, oldest first
};

// After this many seconds without a byte during a download the display says so.
constexpr int kStallNoticeSeconds = 10;

// "42 % · 3,1 MB/s · noch 12 s" (speed and time left only when a speed is known; decimal comma,
// MB as 1 000 000 bytes; the time left as "noch 12 s", "noch 3 min 5 s", "noch 1 h 2 min").
std::string ProgressDetailText(int percent, double bytesPerSecond, std::int64_t bytesLeft);
// "Verbindung zu <host> … 3 s"
std::string WaitingText(const std::string& host, int seconds);
// "Keine Daten seit 12 s"
std::string StallText(int seconds);

} // namespace vx
