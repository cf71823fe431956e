#pragma once
// What the player's threads share: the state of one open file, and the
// entry points of its parts. The read thread (read_thread.cpp) opens the
// file, demultiplexes it, seeks and marks the end of the input; the audio
// path (audio_path.cpp) decodes the sound in SDL's callback and keeps the
// audio clock; the video path (video_path.cpp) decodes pictures into the
// picture queue and shows them in time on the play thread. The subtitle
// path and the audio display have their own files.
#include <QString>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include "video/engine/audio_display.h"
#include "video/engine/ff_loader.h"
#include "video/engine/ff_logger.h"
#include "video/engine/frame_skip.h"
#include "video/engine/frame_timer.h"
#include "video/engine/packet_queue.h"
#include "video/engine/player.h"
#include "video/engine/subtitle_path.h"

namespace vel::video {

// Everything of one open file, shared by the player's threads. Flags and
// clocks are atomics or live under one of the mutexes.
// Pictures the surface is done with come back here, so that their buffers
// are reused rather than allocated and cleared again for each picture. The
// pictures may outlive the pool.
class TPicturePool : public std::enable_shared_from_this<TPicturePool> {
public:
    std::shared_ptr<TVideoPicture> Take() {
        TVideoPicture* pic = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!free_.empty()) {
                pic = free_.back().release();
                free_.pop_back();
            }
        }
        if (!pic) pic = new TVideoPicture;
        std::weak_ptr<TPicturePool> home = weak_from_this();
        return std::shared_ptr<TVideoPicture>(pic, [home](TVideoPicture* p) {
            if (auto pool = home.lock()) pool->Give(p);
            else delete p;
        });
    }

private:
    static constexpr size_t kKeep = 4;
    void Give(TVideoPicture* p) {
        std::unique_ptr<TVideoPicture> owned(p);
        std::lock_guard<std::mutex> lock(mutex_);
        if (free_.size() < kKeep) free_.push_back(std::move(owned));
    }
    std::mutex mutex_;
    std::vector<std::unique_ptr<TVideoPicture>> free_;
};

struct TVideoState {
    TFFPlayer* player = nullptr;
    TSDLLoader* sdl = nullptr;
    QString fileName;
    TPictureSink sink;
    std::shared_ptr<TPicturePool> pictPool = std::make_shared<TPicturePool>();
    std::atomic<bool> abort{false};
    std::shared_ptr<TPlayDecisions> decisions;  // the player's, as at the open

    AVFormatContext* ic = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    AVCodecContext* vdec = nullptr;
    AVCodecContext* adec = nullptr;
    TPacketQueue videoq, audioq;
    AVFilterGraph* graph = nullptr;
    AVFilterContext* bufferSrc = nullptr;
    AVFilterContext* bufferSink = nullptr;
    std::unique_ptr<TEqualizerFilter> eq, hue;
    double frameDelay = 0.04;
    int64_t startTime = 0;  // µs
    int64_t duration = 0;   // µs
    int width = 0, height = 0;
    std::unique_ptr<TSubtitlePath> subs;
    std::unique_ptr<TAudioDisplay> audioDisplay;  // sound-only files

    // Open hand-shake: 1 open, -2 failed.
    std::mutex openMutex;
    std::condition_variable_any openCond;
    int opened = 0;
    QString openError;
    bool timedOut = false;

    // Picture queue.
    struct Picture {
        AVFrame* frame;
        double pts;  // s, stream time
        int serial;
        double next = NAN;    // s, when the next picture is expected (its repeat count included)
        double target = NAN;  // wall time (s) it is due
    };
    std::mutex pictMutex;
    std::condition_variable_any pictCond;
    std::deque<Picture> pictq;
    TFrameTimer timer;  // under pictMutex
    TFrameSkip skip;  // pictures the video thread lets go while the player is late
    // Up to which time stamp (s) pictures may have been let go since the
    // last seek: a step from a picture before it cannot take the next one
    // from the queue.
    std::atomic<double> letGoUpTo{-1e300};

    // Play state, seek request and end of input, under stateMutex.
    std::mutex stateMutex;
    std::condition_variable_any stateCond;
    bool paused = false;
    int steps = 0;  // pictures asked for one by one, not yet shown
    bool showPending = false;  // show the next picture even while paused
    // Bumped on each show request, so that showing a picture clears only
    // the request it served: one made while it was being shown stays.
    unsigned showGen = 0;
    bool openPaused = false;
    bool seekReq = false;
    int64_t seekTarget = 0;
    int seekFlags = 0;
    std::atomic<double> seekMinPts{-1e300};  // also read by the audio callback
    // The first picture after a seek tells whether the demuxer landed after
    // the target; it is then sought again this much further back (µs).
    bool seekLandCheck = false;
    bool seekRetry = false;
    int64_t seekBack = 0;
    bool seekDone = true;
    bool eof = false;
    bool readError = false;
    bool videoDrained = false;
    // The seek (serial) whose pictures have all been decoded: the input
    // ended, only those queued are still to be shown.
    std::atomic<int> picturesEnded{-1};
    bool endReported = false;
    std::atomic<int> serial{0};

    // Clocks: the sound heard and the picture shown, each for the seek
    // (serial) its sound or picture belongs to.
    TClock audclk, vidclk;
    // How late (s) the picture that set the picture clock came to its own
    // time: the clock without it is the one the pictures were timed on.
    std::atomic<double> vidLag{0};
    // The wall time of the last resume: the pictures go on from there.
    std::atomic<double> resumedAt{NAN};

    // Audio output (SDL's callback thread).
    bool sdlInited = false;
    bool audioOpen = false;
    // Silent until the first picture after the open or a seek has been
    // shown, or until the wall time soundHeldUntil (s).
    std::atomic<bool> soundHeld{false};
    std::atomic<double> soundHeldUntil{INFINITY};
    SwrContext* swr = nullptr;
    AVChannelLayout swrInLayout{};
    int swrInFmt = -1, swrInRate = 0;
    int outChannels = 2, outRate = 44100, bytesPerSec = 0, hwBufSize = 0;
    AVFrame* aframe = nullptr;
    AVPacket* apkt = nullptr;
    std::vector<uint8_t> abuf;
    size_t abufIndex = 0;
    // The end of the sound decoded so far (s): its time stamps only where
    // they run ahead of it by more than their jitter.
    double audioClock = NAN;
    int64_t handed = 0;   // bytes handed to the output
    double filled = 0;    // s of holes decoded as silence, for the decision record
    int audioSerial = 0;  // the seek the sound in abuf belongs to
    // The sound of this seek (or of the open) is under way: it was started
    // where the picture is, and is played on from there.
    bool audioStarted = false;
    // Set by a resume: the sound SDL had before the pause has played out, so
    // the sound goes on from further than the picture; it starts again with
    // the picture, as after a seek.
    std::atomic<bool> soundRestart{false};

    std::thread readThread, videoThread, playThread;
    std::once_flag exitOnce;
};

namespace play {

inline void Log(TVideoState* vs, TLogLevel level, const QString& msg) { FFLogger().Log(vs->player, level, msg); }

// read_thread.cpp: the read thread, from opening the file to its end.
void ReadThread(TVideoState* vs);

// audio_path.cpp: opens the sound output; its callback then decodes the
// audio stream and sets the audio clock.
bool OpenAudio(TVideoState* vs);

// video_path.cpp: the video stream's filter graph, the decoding thread and
// the play thread that shows the pictures.
int BuildFilterGraph(TVideoState* vs, const QString& text);
void VideoThread(TVideoState* vs);
void PlayLoop(TVideoState* vs);

} // namespace play

} // namespace vel::video
