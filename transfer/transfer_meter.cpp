/*
 * Turns running byte counts sampled over time into a speed over the last three seconds and a
 * waiting time, and formats the German detail, waiting and stall texts from them.
 */
#include "transfer/transfer_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vx {
namespace {

// The speed is taken over this much of the recent past: long enough to smooth the bursts of a
// network, short enough to follow a change.
constexpr auto kWindow = std::chrono::seconds(3);

std::string TimeLeftText(double seconds) {
    // Rounded up, so 125.2 s reads "noch 2 min 6 s" and 3725 s reads "noch 1 h 2 min".
    const auto s = static_cast<long long>(std::ceil(seconds));
    if (s < 60)
        return "noch " + std::to_string(s) + " s";
    if (s < 3600)
        return "noch " + std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return "noch " + std::to_string(s / 3600) + " h " + std::to_string((s % 3600) / 60) + " min";
}

std::string SpeedText(double bytesPerSecond) {
    char text[48];
    if (bytesPerSecond >= 1e6)
        std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / 1e6);
    else
        std::snprintf(text, sizeof text, "%.0f kB/s", std::max(1.0, bytesPerSecond / 1e3));
    std::string out = text;
    // 3140000 B/s prints "3.1 MB/s" and becomes "3,1 MB/s".
    if (const auto dot = out.find('.'); dot != std::string::npos)
        out[dot] = ',';
    return out;
}

} // namespace

void TransferMeter::Start(Clock::time_point now) {
    start_ = now;
    // Waiting time counts from the start until the first byte arrives.
    lastByte_ = now;
    bytes_ = 0;
    window_.clear();
    window_.push_back({now, 0});
}

void TransferMeter::Sample(Clock::time_point now, std::int64_t bytes) {
    // A smaller count is recorded at the previous maximum, so the speed never goes negative.
    if (bytes > bytes_) {
        bytes_ = bytes;
        lastByte_ = now;
    }
    window_.push_back({now, bytes_});
    // The oldest point is dropped only while the next one is at least three seconds old. With
    // samples at 0 to 4 s, 0 goes, leaving a span of exactly 3 s, and two points always remain.
    while (window_.size() > 2 && now - window_[1].at >= kWindow)
        window_.pop_front();
}

double TransferMeter::BytesPerSecond() const {
    if (window_.size() < 2)
        return 0;
    const double seconds =
        std::chrono::duration<double>(window_.back().at - window_.front().at).count();
    // Spans under 0.2 s give 0 rather than a spike from a tiny interval.
    if (seconds < 0.2)
        return 0;
    return static_cast<double>(window_.back().bytes - window_.front().bytes) / seconds;
}

int TransferMeter::SecondsWaiting(Clock::time_point now) const {
    // Truncated to whole seconds.
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(now - lastByte_).count());
}

std::string ProgressDetailText(int percent, double bytesPerSecond, std::int64_t bytesLeft) {
    std::string text = std::to_string(percent) + " %";
    if (bytesPerSecond > 0) {
        text += " · " + SpeedText(bytesPerSecond);
        if (bytesLeft > 0)
            text += " · " + TimeLeftText(static_cast<double>(bytesLeft) / bytesPerSecond);
    }
    return text;
}

std::string WaitingText(const std::string& host, int seconds) {
    return "Verbindung zu " + host + " … " + std::to_string(seconds) + " s";
}

std::string StallText(int seconds) {
    return "Keine Daten seit " + std::to_string(seconds) + " s";
}

} // namespace vx
