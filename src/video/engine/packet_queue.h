#pragma once
// Packet queues and clocks shared by the player's threads.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include "video/engine/ff_headers.h"

namespace vel::video {

// A queue of packets; a null entry marks a flush (after a seek), an empty
// packet the end of the input.
class TPacketQueue {
public:
    ~TPacketQueue();
    // Takes the packet's reference (the caller's packet becomes blank).
    bool Put(AVPacket* pkt);
    bool PutFlush();
    bool PutEmpty(int streamIndex);
    // 1 with a packet (or *flush set), 0 when empty and not blocking, -1
    // when aborted.
    int Get(AVPacket* out, bool* flush, bool block);
    void Flush();
    void Abort();
    void Start();
    int Count() const;
    int64_t Size() const;

private:
    struct Item {
        AVPacket* pkt;  // null: flush marker
    };
    mutable std::mutex mutex_;
    std::condition_variable_any cond_;
    std::deque<Item> items_;
    int64_t size_ = 0;
    bool abort_ = false;
};

// A clock that runs from a time stamp at a wall time, paused or not. A
// clock set for one seek (its serial) reads NaN for a later one.
class TClock {
public:
    // Seconds, NaN when never set (or set for another serial, or unset).
    double Get(int serial) const;
    // Its reading at wall time now.
    double Get(int serial, double now) const;
    void Set(double pts, double now, int serial);
    void Unset();
    // The same clock (its serial, set or not) standing at pts from now.
    void Restate(double pts, double now);
    void SetPaused(bool paused, double now);

private:
    mutable std::mutex mutex_;
    double pts_ = 0;
    double drift_ = 0;
    double lastUpdated_ = 0;
    bool set_ = false;
    bool paused_ = false;
    int serial_ = 0;
};

// Wall time in seconds, monotonic.
double WallTime();

} // namespace vel::video
