#pragma once
// When each picture is due. Pictures keep the pace of their time stamps and
// follow the sound: one behind it by a frame's time or more is due at once,
// one ahead of it waits twice its time.
#include <algorithm>
#include <cmath>
#include "video/engine/play_types.h"

namespace vel::video {

class TFrameTimer {
public:
    // From `now` on, the next picture (after one of time stamp pts) due
    // one frame after the last.
    void Restart(double now, double pts) {
        timer_ = now;
        lastPts_ = pts;
    }
    // A seek's flush: nothing timed yet, no frame time known.
    void Flush(double now) {
        Restart(now, NAN);
        lastDelay_ = 0;
    }
    // The wall time the picture of time stamp pts is due; video and master
    // are the picture and sound clocks now (master NaN: none to follow).
    double Target(double pts, double video, double master, double now) {
        double delay = pts - lastPts_;
        // A step back or of 10 s and more is a break in the time stamps:
        // the last picture's time serves.
        if (std::isnan(delay) || delay <= 0 || delay >= kNoSyncAbove) delay = lastDelay_;
        else lastDelay_ = delay;
        lastPts_ = pts;
        if (!std::isnan(master)) {
            const double diff = video - master;
            const double threshold = delay > kSyncThreshold ? delay : kSyncThreshold;
            if (std::fabs(diff) < kNoSyncAbove) {
                if (diff <= -threshold) delay = 0;
                else if (diff >= threshold) delay = 2 * delay;
                // Within a frame of the sound, the picture closes up on it a
                // little at each picture: a sound output whose clock runs
                // apart from the wall clock (SDL's dummy and file outputs by
                // 1 %) is followed without ever being a frame away, where
                // catching up drops a picture.
                else delay += std::clamp(diff, -kCloseUp * delay, kCloseUp * delay);
            }
        }
        if (std::isnan(timer_)) timer_ = now;
        timer_ += delay;
        return timer_;
    }

private:
    // Pictures follow the sound within one frame's time (at least this, s).
    static constexpr double kSyncThreshold = 0.01;
    // The most a picture's time is shortened or drawn out to close up on
    // the sound within a frame, of that time.
    static constexpr double kCloseUp = 0.1;
    double timer_ = NAN;    // wall time the last timed picture is due
    double lastPts_ = NAN;  // the last timed picture's
    double lastDelay_ = 0;  // its time after the one before
};

} // namespace vel::video
