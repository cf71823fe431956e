#pragma once
// What the player decided for each picture and each sound buffer, kept for
// a host that judges its timing: when each picture was due, whether it was
// shown or let go and why, and how the sound was lined up and the sound
// clock set. A slow machine makes pictures late, never these decisions
// wrong, so they tell a clock fault from a machine that could not keep up.
// Appended under the log's own lock, which calls nothing else but a step
// the caller hands over to take in one go with the note (`AddWith`).
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vel::video {

struct TPictureDecision {
    enum TKind {
        pdTimed,      // given the wall time it is due
        pdShown,      // handed to the surface
        pdLate,       // came to once the next one was due: LetGo when dropped for it
        pdSkipped,    // let go by the video thread while the player is behind
        pdDiscarded,  // decoded with the pictures none refers to left out (may be one of them)
        pdRetimed,    // the pictures after it are timed afresh from At
    };
    enum TRetime { rtNone, rtOutOfTime, rtResume, rtFarBehind, rtSeek };  // rtSeek: nothing timed before counts
    TKind Kind;
    int Serial = 0;     // the seek it belongs to
    int64_t Pos = 0;    // µs from the container's start
    double At = NAN;    // wall time of the decision, s
    double Due = NAN;   // pdTimed, pdShown, pdLate: the wall time it was due
    double Next = NAN;  // pdLate: when the one after it is due
    bool LetGo = false;
    TRetime Why = rtNone;  // pdRetimed
    // pdTimed: the picture clock it was timed against, how late the
    // picture that set that clock came to its own time, and the sound
    // clock (NaN: none), all at At.
    double Video = NAN, Lag = 0, Sound = NAN;
    // pdLate: the frame skip's ratio once this picture raised it;
    // pdSkipped, pdDiscarded: the ratio that let the picture go.
    double Skip = NAN;
};

struct TSoundDecision {
    double At = NAN;      // wall time of the callback, s
    int Serial = 0;
    int64_t Bytes = 0;    // handed to the output before this buffer
    int Len = 0;          // this buffer's bytes
    int BytesPerSec = 0;  // 0 until sound has come through (held, or none read yet)
    bool Held = false;    // silent, waiting for the first picture
    // Lining the sound up with the picture: the picture clock at At it was
    // lined up with (NaN: not lined up in this buffer), the bytes of
    // silence put before the sound and of sound left out for it.
    double Picture = NAN;
    int Padded = 0, LeftOut = 0;
    double FirstPts = NAN;  // the time of the buffer's first byte of sound (NaN: no sound)
    int FirstAt = 0;        // that byte
    double Clock = NAN;     // the sound clock set, its reading at At (NaN: unset)
    double Filled = 0;      // s of holes in the time stamps decoded as silence
};

class TPlayDecisions {
public:
    void Add(const TPictureDecision& d) {
        std::lock_guard<std::mutex> lock(m_);
        pictures_.push_back(d);
    }
    // Runs step(d) and notes d in one go: what step changes (the frame
    // skip a late picture raises) is seen by no one before the note is in.
    // The step takes no lock.
    template <class F>
    void AddWith(TPictureDecision d, F&& step) {
        std::lock_guard<std::mutex> lock(m_);
        step(d);
        pictures_.push_back(d);
    }
    void Add(const TSoundDecision& d) {
        std::lock_guard<std::mutex> lock(m_);
        sounds_.push_back(d);
    }
    std::vector<TPictureDecision> Pictures() const {
        std::lock_guard<std::mutex> lock(m_);
        return pictures_;
    }
    std::vector<TSoundDecision> Sounds() const {
        std::lock_guard<std::mutex> lock(m_);
        return sounds_;
    }
    size_t PictureCount() const {
        std::lock_guard<std::mutex> lock(m_);
        return pictures_.size();
    }

private:
    mutable std::mutex m_;
    std::vector<TPictureDecision> pictures_;
    std::vector<TSoundDecision> sounds_;
};

} // namespace vel::video
