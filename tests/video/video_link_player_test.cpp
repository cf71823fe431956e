#include <gtest/gtest.h>
#include <algorithm>
#include <QTemporaryDir>
#include <QTimer>
#include <iostream>
#include <mutex>
#include <optional>
#include <QElapsedTimer>
#include "support/pump_until.h"
#include "video/engine/ff_logger.h"
#include "video/video_link.h"
#include "views/pane.h"
#include "video_fixtures.h"
#include "video_link_fakes.h"
#include "video_support.h"
#include "views/view_fixture.h"

using namespace vel;
using namespace vel::test;

namespace {

// One straight lap shown, on the video page.
struct OneLapSession : Session {
    explicit OneLapSession(const QString& dir, double lapSeconds = 3) {
        folders.AppDir = dir + "/";   // no LibAV folder there: the system's libraries
        graphView.Page = InnerPage::Video;
        loadedLaps.LapDt = {StraightLap("0000", lapSeconds)};
        loadedLaps.LapDtNum = 1;
        SetDispSlot(loadedLaps, comparison, 0, 0);
    }
};

// The real player, noting what the link asked of it and the play time then.
class LoggedPlayer : public FFVideoPlayer {
public:
    struct Call {
        std::string what;  // Seek, Resume, Pause or Step
        int64_t pts;
        int flags;
        long double playTm;
    };
    using FFVideoPlayer::FFVideoPlayer;
    const long double* playTm = nullptr;
    std::vector<Call> calls;
    bool Seek(int64_t pts, int flags, bool wait) override {
        Note("Seek", pts, flags);
        return FFVideoPlayer::Seek(pts, flags, wait);
    }
    void Resume() override {
        Note("Resume");
        FFVideoPlayer::Resume();
    }
    void Pause() override {
        Note("Pause");
        FFVideoPlayer::Pause();
    }
    void StepToNextFrame() override {
        Note("Step");
        FFVideoPlayer::StepToNextFrame();
    }

private:
    void Note(const char* what, int64_t pts = 0, int flags = 0) {
        calls.push_back({what, pts, flags, playTm ? *playTm : 0});
    }
};

// The steady clock, noting the time the play clock last read.
class TickClock : public MonotonicClock {
public:
    TickClock() { timer_.start(); }
    qint64 NowNs() const override { return last = timer_.nsecsElapsed(); }
    mutable qint64 last = 0;

private:
    QElapsedTimer timer_;
};

// The link as the play clock sees it, noting what the clock read of the
// video since read was last cleared: the first answer of each.
class ClockReads : public VideoService {
public:
    explicit ClockReads(VideoService& v) : v_(v) {}
    struct Read {
        std::optional<bool> moving, paused;
        std::optional<long long> pts;
    };
    mutable Read read;
    void Stop(bool wait) override { v_.Stop(wait); }
    void DetachHandlers() override { v_.DetachHandlers(); }
    void Pause() override { v_.Pause(); }
    TPlayState State() const override { return v_.State(); }
    long long VideoDuration() const override { return v_.VideoDuration(); }
    bool VideoSynced() const override { return v_.VideoSynced(); }
    void CalVideoRange() override { v_.CalVideoRange(); }
    void ResetState() override { v_.ResetState(); }
    void VideoFollowPlay() override { v_.VideoFollowPlay(); }
    bool VideoInRange() const override { return v_.VideoInRange(); }
    void VideoStepFwd(long double from) override { v_.VideoStepFwd(from); }
    void VideoStepBack(long double from) override { v_.VideoStepBack(from); }
    void VideoSeekToPlayTime() override { v_.VideoSeekToPlayTime(); }
    bool VideoMoving() const override { return Note(read.moving, v_.VideoMoving()); }
    long long VideoOfsPts() const override { return v_.VideoOfsPts(); }
    long long VideoEndPts() const override { return v_.VideoEndPts(); }
    long long CurrentPts() const override { return Note(read.pts, v_.CurrentPts()); }
    long long PictureDuration() const override { return v_.PictureDuration(); }
    bool Paused() const override { return Note(read.paused, v_.Paused()); }
    void Seek(long long target, unsigned flags, bool wait) override { v_.Seek(target, flags, wait); }

private:
    template <class T>
    static T Note(std::optional<T>& slot, T v) {
        if (!slot) slot = v;
        return v;
    }
    VideoService& v_;
};

// The real player under the link and the play clock; the player's pictures
// go to sink.
struct PlayerRig {
    OneLapSession s;
    CallLog log;
    LabelPanes panes{log, s};
    GraphRefresh graphs{&panes};
    FakePrompts prompts;
    VideoLink link;
    ClockReads reads{link};
    TickClock clock;
    PlayClock play{s, graphs, reads, prompts, &clock};
    LoggedPlayer& player;

    PlayerRig(const QString& dir, video::TPictureSink sink, double lapSeconds = 3)
        : PlayerRig(dir, std::make_unique<LoggedPlayer>(std::move(sink), video::TAudioDriver::adDummy), lapSeconds) {}
    PlayerRig(const QString& dir, std::unique_ptr<LoggedPlayer> logged, double lapSeconds = 3)
        : s(dir, lapSeconds), link{s, prompts, std::move(logged)}, player(static_cast<LoggedPlayer&>(link.player())) {
        link.drawCurSec = [this] { play.DrawCurSec(); };
        link.playClick = [this] { play.SpeedButtonPlayClick(); };
        link.forceX1 = [this] { s.graphView.Speed = SpeedFactor::X1; };
        player.playTm = &s.comparison.PlayTm;
    }
};

// The real player with an FFmpeg filter between the decoder and the
// pictures, which the page's own player never has.
class FilteredPlayer : public LoggedPlayer {
public:
    FilteredPlayer(video::TPictureSink sink, const QString& filters)
        : LoggedPlayer(sink, video::TAudioDriver::adDummy), sink_(std::move(sink)), filters_(filters) {}
    bool Open(const QString& file, bool paused) override {
        Engine().VideoFilters = filters_;
        return Engine().Open(file, sink_, paused);
    }

private:
    video::TPictureSink sink_;
    QString filters_;
};

struct Tick {
    long double playTm;
    int64_t pts;
    bool videoPlaying;
    qint64 at;  // the play clock's read (ns)
};

} // namespace

// The real player under the link and the play clock: synced at the first
// picture, the clock's play time follows the picture time while the video
// plays, in order, up to the video's last picture.
TEST(VideoLinkPlayer, CursorFollowsThePlayingVideoToItsEnd) {
    QTemporaryDir dir;
    const QString err = RunFfmpeg(dir.path(), {"-f", "lavfi", "-i", FlatNumberedSource(64, 48, 25, 2), "-c:v",
                                               "mpeg4", "-g", "12", "-q:v", "2", "v.mkv"});
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);

    PlayerRig rig(dir.path(), [](std::shared_ptr<const video::TVideoPicture>) {});
    Session& s = rig.s;
    FakePrompts& prompts = rig.prompts;
    VideoLink& link = rig.link;
    PlayClock& play = rig.play;

    prompts.openResults.push_back({dir.filePath("v.mkv")});
    link.SpeedButtonOpenVideoClick();
    ASSERT_EQ(link.VideoDuration(), 2'000'000);
    // The first seek and the key-step measure settle on their own timers.
    ASSERT_TRUE(PumpUntil([&] { return !link.Opening(); }));
    ASSERT_TRUE(PumpUntil([&] { return link.State() == TPlayState::psPause; }));
    link.Seek(0, vel::sfAny, true);
    ASSERT_TRUE(PumpUntil([&] { return link.CurrentPts() == 0; }));
    s.comparison.PlayTm = 0;
    link.SpeedButtonSetStaClick();
    ASSERT_TRUE(link.VideoSynced());
    ASSERT_EQ(link.VideoOfsPts(), 0);
    ASSERT_EQ(link.VideoEndPts(), 2'000'000);

    std::vector<Tick> ticks;
    QObject::connect(play.Timer1, &QTimer::timeout, [&] {
        ticks.push_back({s.comparison.PlayTm, link.CurrentPts(), !link.Paused(), rig.clock.last});
    });
    play.SpeedButtonPlayClick();
    ASSERT_TRUE(PumpUntil([&] { return !s.graphView.Playing; }, 30000));
    const int64_t endPts = link.CurrentPts();
    link.Stop(true);

    std::vector<Tick> driven;
    size_t lastDriven = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
        const Tick& t = ticks[i];
        if (!t.videoPlaying || t.pts < 0 || t.pts > 2'000'000) continue;
        driven.push_back(t);
        lastDriven = i;
    }
    ASSERT_GE(driven.size(), 5u);
    // How close the cursor keeps to the picture is bench_video_follow's
    // figure; here the order and the end.
    for (size_t i = 1; i < driven.size(); ++i) EXPECT_GE(driven[i].playTm, driven[i - 1].playTm) << i;
    // The video drove the cursor on into its second second, unless the main
    // thread stalled after the last tick it drove for as long as the video
    // had left to play (a starved machine): it then ended unseen.
    const double left = (2'000'000 - driven.back().pts) / 1e6;
    const double stall =
        lastDriven + 1 < ticks.size() ? (ticks[lastDriven + 1].at - ticks[lastDriven].at) / 1e9 : 0;
    if (driven.back().playTm < 1.0L && stall >= left - 0.1) {
        std::cout << "the main thread stalled " << stall << " s at play time " << double(driven.back().playTm)
                  << ": the video played to its end unseen\n";
    } else {
        EXPECT_GE(driven.back().playTm, 1.0L) << "the next tick came " << stall << " s later";
    }
    // The video ended on its last picture, the cursor driven no further than
    // that picture's end; the clock then ran on to the lap's end.
    EXPECT_EQ(endPts, 1'960'000);
    EXPECT_LE(driven.back().playTm, 2.0L);
    EXPECT_EQ(s.comparison.PlayTm, s.loadedLaps.LapDt[0].Elm.back().Sec);
}

namespace {

// The shown pictures' frame numbers, from the player's thread.
struct ShownFrames {
    std::mutex m;
    std::vector<int> frames;
    void Add(const video::TVideoPicture& pic) {
        const int n = FrameNumberOfBlocks(pic.Bits.data(), pic.Width, pic.Height, pic.Stride);
        std::lock_guard<std::mutex> lock(m);
        frames.push_back(n);
    }
    std::vector<int> Since(size_t from) {
        std::lock_guard<std::mutex> lock(m);
        return std::vector<int>(frames.begin() + long(std::min(from, frames.size())), frames.end());
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(m);
        return frames.size();
    }
    int Last() {
        std::lock_guard<std::mutex> lock(m);
        return frames.empty() ? -1 : frames.back();
    }
};

} // namespace

// The page's buttons and the cursor move the real player to the picture at
// their time, on the clips cameras write: the first seek after the open and
// the key-step it measures, a click on the bar between key frames, a step,
// the previous-key-frame button, "to start", and in synced mode a cursor
// click and the cursor's steps, which bring the play time to the picture's.
TEST(VideoLinkPlayer, ButtonsAndCursorShowThePictureAtTheirTime) {
    QTemporaryDir dir;
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    constexpr int fps = SeekClipFps;
    for (const SeekClip& clip : SeekClips()) {
        SCOPED_TRACE(clip.file.toStdString());
        const QString why = MakeClip(dir.path(), clip);
        if (Skipped(why)) {
            std::cout << "[ SKIPPED  ] " << why.toStdString() << "\n";
            continue;
        }
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();

        ShownFrames shown;  // outlives the player's thread
        PlayerRig rig(dir.path(), [&](std::shared_ptr<const video::TVideoPicture> pic) { shown.Add(*pic); });
        Session& s = rig.s;
        FakePrompts& prompts = rig.prompts;
        VideoLink& link = rig.link;

        prompts.openResults.push_back({dir.filePath(clip.file)});
        link.SpeedButtonOpenVideoClick();
        ASSERT_GT(link.VideoDuration(), 3'900'000);
        // The key step is measured 300 ms after the first seek's picture.
        ASSERT_TRUE(PumpUntil([&] { return link.state().VideoKeyStep != 1'000'000; }));
        ASSERT_TRUE(PumpUntil([&] { return link.State() == TPlayState::psPause; }));
        // The first picture's position: the sound may start before it.
        const int64_t first = link.CurrentPts() - 2 * 1'000'000 / fps;
        const auto posOf = [&](int frame) { return first + (int64_t(frame) * 1'000'000 + fps / 2) / fps; };
        // The first seek went 66 ms on from the first picture, to frame 2,
        // and measured the smallest key step.
        EXPECT_EQ(shown.Since(0).back(), 2);
        EXPECT_NEAR(double(link.CurrentPts()), double(posOf(2)), 1000);
        EXPECT_EQ(link.state().VideoKeyStep, 330'000);

        // Waits for the move to show its one picture, then checks it and the position.
        const auto expectShown = [&](const char* what, size_t from, int frame) {
            ASSERT_TRUE(PumpUntil([&] {
                return shown.Count() > from && std::abs(link.CurrentPts() - posOf(frame)) <= 1000;
            }, 10000)) << what << ": shown " << ::testing::PrintToString(shown.Since(from));
            PumpUntil([] { return false; }, 100);
            EXPECT_EQ(shown.Since(from), std::vector<int>{frame}) << what;
        };
        size_t from = shown.Count();
        const int width = 408;  // 400 pixels of track
        link.PaintBoxVideoBarMouseDown(true, 4 + 210, width);
        const int64_t barTarget = link.VideoDuration() * 210 / 400;
        const int barFrame = int(std::llround(double(barTarget - first) * fps / 1e6));
        expectShown("bar", from, barFrame);
        from = shown.Count();
        link.SpeedButtonStepVideoClick();
        expectShown("step", from, barFrame + 1);
        from = shown.Count();
        link.SpeedButtonPTSbClick();  // 330 ms back: 9.9 frames
        expectShown("previous key frame", from, barFrame + 1 - 10);

        from = shown.Count();
        link.SpeedButtonVideoToStaClick();  // the first picture, and it stays
        ASSERT_TRUE(PumpUntil([&] { return shown.Count() > from && link.Paused(); }));
        PumpUntil([] { return false; }, 200);
        const auto fromStart = shown.Since(from);
        EXPECT_EQ(fromStart, std::vector<int>{0}) << "to start: shown " << ::testing::PrintToString(fromStart);

        // Synced at this picture, play time 0.
        const int at = shown.Since(0).back();
        s.comparison.PlayTm = 0;
        link.SpeedButtonSetStaClick();
        ASSERT_TRUE(link.VideoSynced());
        const auto expectCursor = [&](const char* what, size_t from, int frame) {
            expectShown(what, from, frame);
            ASSERT_TRUE(PumpUntil([&] { return !link.state().VideoSeekPending; })) << what;
            EXPECT_NEAR(double(s.comparison.PlayTm), double(posOf(frame) - posOf(at)) / 1e6, 0.0011) << what;
        };
        from = shown.Count();
        s.comparison.PlayTm = 1.5L;
        link.VideoSeekToPlayTime();
        expectCursor("cursor click", from, at + 45);
        from = shown.Count();
        link.VideoStepFwd(s.comparison.PlayTm);
        expectCursor("cursor step forward", from, at + 46);
        from = shown.Count();
        link.VideoStepBack(s.comparison.PlayTm);
        expectCursor("cursor step back", from, at + 36);
        link.Stop(true);
    }
}

// A transport stream whose time stamps wrap a few pictures after its start:
// the first seek after the open and "to start" show the pictures at their
// time, not the next key frame, and the key step is measured from the first.
TEST(VideoLinkPlayer, FirstSeekAndToStartOfAWrappingTransportStream) {
    QTemporaryDir dir;
    const QString err =
        RunFfmpeg(dir.path(), {"-f", "lavfi", "-i", BlockNumberedSource(720, 576, 25, 2), "-c:v", "mpeg2video", "-g",
                               "12", "-sc_threshold", "1000000000", "-output_ts_offset", "95442", "wrap.ts"});
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    ShownFrames shown;  // outlives the player's thread
    PlayerRig rig(dir.path(), [&](std::shared_ptr<const video::TVideoPicture> pic) { shown.Add(*pic); });
    VideoLink& link = rig.link;
    rig.prompts.openResults.push_back({dir.filePath("wrap.ts")});
    link.SpeedButtonOpenVideoClick();
    ASSERT_EQ(link.VideoDuration(), 2'000'000);
    ASSERT_TRUE(PumpUntil([&] { return link.state().VideoKeyStep != 1'000'000; }));
    ASSERT_TRUE(PumpUntil([&] { return link.State() == TPlayState::psPause; }));
    // 66 ms on from the first picture: the nearer picture is the third.
    EXPECT_EQ(shown.Since(0), (std::vector<int>{0, 2}));
    EXPECT_EQ(link.CurrentPts(), 80'000);
    EXPECT_EQ(link.state().VideoKeyStep, 330'000);

    const size_t from = shown.Count();
    link.SpeedButtonVideoToStaClick();  // the first picture, then 66 ms of play
    ASSERT_TRUE(PumpUntil([&] { return shown.Count() > from && link.Paused(); }));
    PumpUntil([] { return false; }, 200);
    const auto fromStart = shown.Since(from);
    ASSERT_FALSE(fromStart.empty());
    EXPECT_EQ(fromStart.front(), 0) << "to start: shown " << ::testing::PrintToString(fromStart);
    link.Stop(true);
}

// In synced mode, after a play behind the sound (pictures at half their
// pace, so some were let go), a step seeks its picture, decoded from its
// key picture at that pace too. Stopped and stepped at once (Space and F in
// one poll of the keys), the link looks at the position before that
// picture comes; the cursor still takes the time of the picture the step
// showed. Steps pressed in a row, before their pictures come, each advance
// one picture.
TEST(VideoLinkPlayer, CursorTakesTheTimeOfEachStepsPictureWhenTheStepSeeks) {
    QTemporaryDir dir;
    const QString err = RunFfmpeg(
        dir.path(), {"-f", "lavfi", "-i", BlockNumberedSource(64, 48, 25, 8), "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=44100:duration=8", "-c:v", "libx264", "-preset", "ultrafast",
                     "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", "-c:a", "aac", "steps.mp4"});
    if (err.contains("Unknown encoder")) GTEST_SKIP() << err.toStdString();
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    ShownFrames shown;  // outlives the player's thread
    // Pictures at half their pace; after a pause of over 0.4 s, the pace
    // starts again from the next picture.
    PlayerRig rig(dir.path(), std::make_unique<FilteredPlayer>(
                                  [&](std::shared_ptr<const video::TVideoPicture> pic) { shown.Add(*pic); },
                                  "realtime=speed=0.5:limit=0.2"));
    Session& s = rig.s;
    VideoLink& link = rig.link;
    PlayClock& play = rig.play;
    video::TFFPlayer& engine = static_cast<FFVideoPlayer&>(link.player()).Engine();
    rig.prompts.openResults.push_back({dir.filePath("steps.mp4")});
    link.SpeedButtonOpenVideoClick();
    ASSERT_TRUE(engine.HasAudioOutput());
    ASSERT_TRUE(PumpUntil([&] { return link.state().VideoKeyStep != 1'000'000; }));
    ASSERT_TRUE(PumpUntil([&] { return link.State() == TPlayState::psPause; }));
    s.comparison.PlayTm = 0;
    link.SpeedButtonSetStaClick();
    ASSERT_TRUE(link.VideoSynced());
    const int64_t ofs = link.VideoOfsPts();
    const auto cursorAt = [&](int frame) { return double(frame) * 0.04 - double(ofs) / 1e6; };
    const auto settled = [&] {
        return PumpUntil([&] { return !link.state().VideoSeekPending && !engine.MovePending(); }, 20000);
    };
    // Played on the clock, the video following behind the sound for over a
    // second, then stopped and stepped `steps` times at once: the pictures
    // the steps showed, the cursor at the last one's time.
    const auto playThenStep = [&](int steps) {
        const size_t beforePlay = shown.Count();
        const int64_t from = link.CurrentPts();
        play.SpeedButtonPlayClick();
        ASSERT_TRUE(PumpUntil([&] { return link.CurrentPts() > from + 1'200'000; }));
        const size_t beforeStop = shown.Count();
        play.SpeedButtonPlayClick();
        // The picture shown last (perhaps still on its way to the sink).
        const int last = int(std::llround(double(link.CurrentPts()) / 40'000));
        for (int i = 0; i < steps; ++i) link.VideoStepFwd(s.comparison.PlayTm);
        ASSERT_TRUE(settled());
        const std::vector<int> played = shown.Since(beforePlay);
        ASSERT_GE(played.size(), 2u);
        ASSERT_LT(played.size(), size_t(played.back() - played.front()) + 1) << "nothing was let go";
        std::vector<int> stepped = shown.Since(beforeStop);
        if (!stepped.empty() && stepped.front() == last) stepped.erase(stepped.begin());
        std::vector<int> want;
        for (int i = 1; i <= steps; ++i) want.push_back(last + i);
        EXPECT_EQ(stepped, want) << steps << " steps after the play " << ::testing::PrintToString(played);
        EXPECT_NEAR(double(s.comparison.PlayTm), cursorAt(last + steps), 0.001) << "the cursor after " << steps << " steps";
    };
    playThenStep(1);
    playThenStep(3);
    link.Stop(true);
}

namespace {

// A clip of block numbered pictures, 160 x 96 at fps a second in Matroska
// with a key picture each second, with AAC sound at soundRate (0: none).
// times: its pictures' own times, as Matroska keeps them (milliseconds).
QString MakeLinkClip(const QString& dir, const QString& file, double seconds, int soundRate, int fps = 30,
                     std::vector<int64_t>* times = nullptr) {
    QStringList args{"-f", "lavfi", "-i", BlockNumberedSource(160, 96, fps, seconds)};
    if (soundRate > 0)
        args << "-f" << "lavfi" << "-i"
             << QString("sine=frequency=440:sample_rate=%1:duration=%2").arg(soundRate).arg(seconds);
    args << "-c:v" << "mpeg4" << "-g" << QString::number(fps) << "-q:v" << "2";
    if (soundRate > 0) args << "-c:a" << "aac";
    args << file;
    const QString err = RunFfmpeg(dir, args);
    if (!err.isEmpty() || !times) return err;
    *times = VideoPictureTimes(dir + "/" + file);
    return times->empty() ? QStringLiteral("ffprobe read no picture times") : QString();
}

// A clip of MakeLinkClip's, in a trace.
std::string LinkClipText(int fps, int soundRate) {
    return std::to_string(fps) + " fps, " +
           (soundRate ? "sound at " + std::to_string(soundRate) + " Hz" : std::string("no sound"));
}

// The real player under the link and the play clock, its pictures logged,
// opened on a clip and, once the open's own seek and the key step settled,
// synced with the first picture at play time firstAt.
struct SyncedRig {
    ShownFrames shown;  // outlives the player's thread
    PlayerRig rig;
    video::TFFPlayer& engine;
    int checks = 0;  // rounds of the link's check timer

    SyncedRig(const QString& dir, double lapSeconds)
        : rig(dir, [this](std::shared_ptr<const video::TVideoPicture> pic) { shown.Add(*pic); }, lapSeconds),
          engine(static_cast<FFVideoPlayer&>(rig.link.player()).Engine()) {
        // After the link's own handler: what the round decided is done.
        QObject::connect(rig.link.TimerVideoChk, &QTimer::timeout, [this] { ++checks; });
    }
    VideoLink& link() { return rig.link; }
    Session& s() { return rig.s; }
    // No step or seek of the link's or the player's still to come.
    bool Settled() {
        return PumpUntil([&] { return !link().state().VideoSeekPending && !engine.MovePending(); });
    }
    // The open's first seek and key step measure done.
    bool Opened() {
        return PumpUntil([&] { return link().state().VideoKeyStep != 1'000'000; }) &&
               PumpUntil([&] { return link().State() == TPlayState::psPause; }) && Settled();
    }
    bool Open(const QString& file) {
        rig.prompts.openResults.push_back({file});
        link().SpeedButtonOpenVideoClick();
        return Opened();
    }
    bool SyncFirstPictureAt(long double firstAt) {
        link().Seek(0, vel::sfAny, true);
        if (!PumpUntil([&] { return shown.Last() == 0 && !engine.MovePending(); })) return false;
        s().comparison.PlayTm = firstAt;
        link().SpeedButtonSetStaClick();
        return link().VideoSynced();
    }
    // After the check timer has looked at least once and what it asked for
    // is done.
    bool Looked() {
        const int from = checks;
        return PumpUntil([&] { return checks > from; }) && Settled();
    }
    // The play time of the picture shown now.
    long double ShownTime() { return (link().CurrentPts() - link().VideoOfsPts()) / 1e6L; }
};

} // namespace

// F from two pictures before the last, in synced mode on a lap that goes on
// after the video: the steps show the last two pictures, the cursor at
// their times; every later step finds no picture, leaves the last one shown
// and moves the cursor on by its own step, with or without sound (a paused
// player with sound still queued does not report the end).
TEST(VideoLinkPlayer, StepsPastTheLastPictureMoveTheCursorOnWithOrWithoutSound) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    const struct {
        const char* what;
        double seconds;
        int soundRate;
        long double firstAt;  // play time of the first picture
        double lapSeconds;
    } cases[] = {
        {"no sound", 3, 0, 0, 5},
        {"AAC sound at 48 kHz", 3, 48000, 0, 5},
        {"AAC sound at 22.05 kHz, tied 3 s into the lap", 6, 22050, 3, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString err = MakeLinkClip(dir.path(), "v.mkv", c.seconds, c.soundRate);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        SyncedRig r(dir.path(), c.lapSeconds);
        ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
        ASSERT_EQ(r.engine.HasAudioOutput(), c.soundRate > 0);
        ASSERT_TRUE(r.SyncFirstPictureAt(c.firstAt));
        const int last = int(c.seconds * 30) - 1;

        // The cursor on the picture two before the last, as a click puts it.
        r.s().comparison.PlayTm = c.firstAt + (last - 2) / 30.0L + 0.005L;
        ASSERT_TRUE(r.link().VideoInRange());
        r.link().VideoSeekToPlayTime();
        ASSERT_TRUE(r.Settled());
        ASSERT_EQ(r.shown.Last(), last - 2);

        for (int press = 1; press <= 5; ++press) {
            const long double before = r.s().comparison.PlayTm;
            r.rig.play.SpeedButtonFWDClick();
            ASSERT_TRUE(r.Settled()) << "press " << press;
            const long double now = r.s().comparison.PlayTm;
            if (press <= 2) {
                EXPECT_EQ(r.shown.Last(), last - 2 + press) << "press " << press;
                EXPECT_NEAR(double(now), double(r.ShownTime()), 1e-9) << "press " << press;
            } else {
                EXPECT_EQ(r.shown.Last(), last) << "press " << press;
                EXPECT_NEAR(double(now - before), 0.1, 1e-9) << "press " << press << " at " << double(before);
            }
        }
        r.link().Stop(true);
    }
}

// A synced video that covers part of a lap (its pictures from 1.5 s to
// 4.5 s of a 5.5 s lap), the clock stopped: wherever the cursor is put, by a
// click on the graph or after the video-sync file is loaded, inside the
// video the picture at its time shows and the cursor takes that picture's
// time; outside, the video's nearest picture shows (the first before it,
// the last after it) and the cursor stays where it was put.
TEST(VideoLinkPlayer, APausedCursorOutsideAVideoCoveringPartOfTheLapShowsItsNearestPicture) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    constexpr int last = 89;
    constexpr long double firstAt = 1.5L;
    // Without sound the paused player reports its end at the last picture.
    for (int soundRate : {48000, 0}) {
        SCOPED_TRACE(soundRate ? "with sound" : "without sound");
        QTemporaryDir dir;
        const QString err = MakeLinkClip(dir.path(), "v.mkv", 3, soundRate);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        SyncedRig r(dir.path(), 5.5);
        VideoLink& link = r.link();
        Session& s = r.s();
        ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
        ASSERT_TRUE(r.SyncFirstPictureAt(firstAt));

        // The graph's click.
        PaneWidget pane("pane", false);
        pane.SetHost({&s, &r.rig.graphs, &link});
        const auto expectAt = [&](const std::string& where, long double t, int frame) {
            ASSERT_TRUE(r.Looked()) << where;
            EXPECT_EQ(r.shown.Last(), frame) << where;
            if (frame > 0 && frame < last) {
                EXPECT_NEAR(double(s.comparison.PlayTm), double(r.ShownTime()), 1e-9) << where;
            } else {
                EXPECT_EQ(s.comparison.PlayTm, t) << where << ": the cursor stays";
            }
        };
        const struct {
            long double t;
            int frame;
        } clicks[] = {{2.505L, 30}, {0.5L, 0},    {3.005L, 45}, {5.0L, last}, {1.0L, 0},
                      {0.0L, 0},    {5.5L, last}, {4.205L, 81}, {4.6L, last}, {0.2L, 0}};
        for (const auto& c : clicks) {
            pane.MoveCursorTo(c.t, PlayEntry::Other);
            expectAt("click at " + std::to_string(double(c.t)), c.t, c.frame);
        }

        // The tie saved and loaded again with the cursor at the lap's start,
        // before the video: its first picture, not the one the open's own
        // seek went on to.
        const QString vsy = dir.filePath("v.vsy");
        ASSERT_TRUE(WriteVsy(vsy, {dir.filePath("v.mkv"), link.state().VideoStaDtTm}));
        link.SpeedButtonClrVideoClick();
        s.comparison.PlayTm = 0;
        r.rig.prompts.openResults.push_back({vsy});
        link.SpeedButtonOpenVidInfClick();
        ASSERT_TRUE(link.VideoSynced());
        ASSERT_TRUE(r.Opened());
        expectAt("after the video-sync file was loaded", 0, 0);
        pane.MoveCursorTo(3.005L, PlayEntry::Other);
        expectAt("click in the loaded video", 3.005L, 45);
        link.Stop(true);
    }
}

// A synced video that covers only part of the lap, under the play clock:
// while the play time is before the video's first picture the video waits
// on that picture and the clock drives; the tick that reaches it stops the
// cursor at its time and the video plays from there; after its last picture
// that picture stays while the clock runs on to the lap's end. So after a
// click in the video and "to start", and again after the video has played
// to its end. Judged by what the link and the clock decided, never by the
// pace of the wall clock: a video that fell behind on a starved machine
// hands the cursor back to the clock wherever the clock is.
TEST(VideoLinkPlayer, AVideoCoveringPartOfTheLapWaitsAtItsEdgesWhileTheCursorRuns) {
    QTemporaryDir dir;
    constexpr int fps = 30, frames = 90;
    const QString err = RunFfmpeg(dir.path(), {"-f", "lavfi", "-i", BlockNumberedSource(160, 96, fps, 3), "-c:v",
                                               "mpeg4", "-g", "30", "-q:v", "2", "v.mkv"});
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    const struct {
        const char* what;
        int64_t ofs;  // the video time of play time 0
        double lapSeconds;
        long double click;  // a click on the graph inside the video before the first play
    } cases[] = {
        {"starting 1.5 s after the lap start, ending 1 s before its end", -1'500'000, 5.5, 2.5L},
        {"starting before the lap start, ending 1 s before its end", 1'000'000, 3, 0.5L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // What the clock's ticks and the link's check rounds left, each
        // recorded after the clock's or the link's own handler.
        struct Seen {
            long double playTm;
            bool paused;
            int frame;  // the picture shown
        };
        std::vector<Seen> ticks, checks;
        ShownFrames shown;  // outlives the player's thread
        PlayerRig rig(dir.path(), [&](std::shared_ptr<const video::TVideoPicture> pic) { shown.Add(*pic); },
                      c.lapSeconds);
        Session& s = rig.s;
        VideoLink& link = rig.link;
        PlayClock& play = rig.play;
        video::TFFPlayer& engine = static_cast<FFVideoPlayer&>(link.player()).Engine();
        rig.prompts.openResults.push_back({dir.filePath("v.mkv")});
        link.SpeedButtonOpenVideoClick();
        ASSERT_EQ(link.VideoDuration(), 3'000'000);
        ASSERT_TRUE(PumpUntil([&] { return link.state().VideoKeyStep != 1'000'000; }));
        ASSERT_TRUE(PumpUntil([&] { return link.State() == TPlayState::psPause; }));
        // Synced at the picture of play time 0, or at the first picture when
        // the video starts later.
        const int64_t at = std::max<int64_t>(c.ofs, 0);
        link.Seek(at, vel::sfAny, true);
        ASSERT_TRUE(PumpUntil([&] { return link.CurrentPts() == at; }));
        s.comparison.PlayTm = (at - c.ofs) / 1e6L;
        link.SpeedButtonSetStaClick();
        ASSERT_EQ(link.VideoOfsPts(), c.ofs);
        // The picture of a play time; outside the video the nearest one.
        const auto frameAt = [&](long double playTm) {
            const double t = double(playTm + c.ofs / 1e6L);
            return std::clamp(int(std::llround(t * fps)), 0, frames - 1);
        };
        const long double start = c.ofs < 0 ? -c.ofs / 1e6L : 0;  // the first picture's play time
        const long double end = (3'000'000 - c.ofs) / 1e6L;        // the video's end
        const auto settled = [&] {
            return PumpUntil([&] { return !link.state().VideoSeekPending && !engine.MovePending(); });
        };
        // A click on the graph, as the panes make it.
        s.comparison.PlayTm = c.click;
        ASSERT_TRUE(link.VideoInRange());
        link.VideoSeekToPlayTime();
        ASSERT_TRUE(settled());
        EXPECT_EQ(shown.Last(), frameAt(c.click)) << "click";

        QObject::connect(play.Timer1, &QTimer::timeout,
                         [&] { ticks.push_back({s.comparison.PlayTm, link.Paused(), shown.Last()}); });
        QObject::connect(link.TimerVideoChk, &QTimer::timeout, [&] {
            if (s.graphView.Playing) checks.push_back({s.comparison.PlayTm, link.Paused(), shown.Last()});
        });
        for (const char* run : {"first play", "after the video played to its end"}) {
            SCOPED_TRACE(run);
            const int before = shown.Last();
            const size_t asked = rig.player.calls.size();
            play.SpeedButtonToStartClick();
            // "To start" asks at once for the picture of play time 0, the
            // first one also when the lap's start lies before the video
            // (whether that seek is still under way is the machine's pace).
            ASSERT_GT(rig.player.calls.size(), asked) << "to start from picture " << before;
            const LoggedPlayer::Call& seek = rig.player.calls.back();
            EXPECT_EQ(seek.what, "Seek") << "to start from picture " << before;
            EXPECT_EQ(seek.pts, at) << "to start from picture " << before;
            EXPECT_EQ(seek.flags, video::sfAny) << "to start from picture " << before;
            ASSERT_TRUE(settled());
            EXPECT_EQ(shown.Last(), frameAt(0)) << "to start";
            ticks.clear();
            checks.clear();
            play.SpeedButtonPlayClick();
            ASSERT_TRUE(PumpUntil([&] { return !s.graphView.Playing; }, 60000));
            int driven = 0;
            bool started = start == 0;
            for (size_t i = 0; i < ticks.size(); ++i) {
                const Seen& b = ticks[i];
                const std::string where = "tick " + std::to_string(i) + " at " + std::to_string(double(b.playTm));
                if (i > 0) {
                    EXPECT_GE(b.playTm, ticks[i - 1].playTm) << where << ": the play time went back";
                }
                if (!b.paused) {
                    ++driven;
                    // The video plays from its first picture, started at its time.
                    if (!started) {
                        EXPECT_EQ(b.playTm, start) << where << ": the first tick the video plays";
                        EXPECT_EQ(b.frame, 0) << where << ": the first tick the video plays";
                    }
                    started = true;
                }
                // Before its start the video waits on its first picture.
                if (b.playTm < start) {
                    EXPECT_TRUE(b.paused) << where;
                    EXPECT_EQ(b.frame, 0) << where;
                }
            }
            // Outside the video the check timer leaves it waiting.
            for (const Seen& ch : checks) {
                if (ch.playTm < start || ch.playTm > end) {
                    EXPECT_TRUE(ch.paused) << "check at " << double(ch.playTm);
                }
            }
            EXPECT_GE(driven, 1) << "the video played";
            EXPECT_EQ(shown.Last(), frames - 1) << "its last picture stays";
            EXPECT_EQ(s.comparison.PlayTm, s.comparison.DispLapSec);
        }
        link.Stop(true);
    }
}

namespace {

// The picture a play time shows on a clip whose pictures have the given
// own times and whose first picture is at play time firstAt: the one
// nearest to it (a tie to the earlier), in whole microseconds as the link
// asks for it; outside the clip its nearest picture. Not the ideal grid:
// Matroska keeps milliseconds, so picture 77 at 30 a second is at 2.567 s.
int LinkClipFrameAt(const std::vector<int64_t>& times, long double playTm, long double firstAt) {
    const int64_t at = TruncUs(playTm) - TruncUs(firstAt);
    int best = 0;
    for (int n = 1; n < int(times.size()); ++n)
        if (std::llabs(times[n] - times[0] - at) < std::llabs(times[best] - times[0] - at)) best = n;
    return best;
}

// Each value at least the one before; the first that is not, or -1.
int FirstGoingBack(const std::vector<long double>& v, size_t from = 0) {
    for (size_t i = std::max<size_t>(from, 1); i < v.size(); ++i)
        if (v[i] < v[i - 1]) return int(i);
    return -1;
}

// The picture shown is play time t's, frame, and the cursor stays there;
// F then shows the next picture and takes its time.
void ExpectPlayTimesPictureThenF(SyncedRig& r, long double t, int frame) {
    EXPECT_EQ(r.shown.Last(), frame) << "the picture of play time " << double(t);
    EXPECT_EQ(r.s().comparison.PlayTm, t) << "the cursor stays";
    r.rig.play.SpeedButtonFWDClick();
    ASSERT_TRUE(r.Settled());
    EXPECT_EQ(r.shown.Last(), frame + 1) << "F";
    EXPECT_NEAR(double(r.s().comparison.PlayTm), double(r.ShownTime()), 1e-9) << "F";
    EXPECT_GT(r.s().comparison.PlayTm, t) << "F";
}

} // namespace

// The video page left while the clock runs and shown again later: the play
// time the clock or a click gave meanwhile stays. The video is first
// brought to the play time's picture and plays on from there; the play
// time never goes back to the picture the video was left on. So after a
// click on another page, after the clock was started there, and for a
// video covering part of the lap, left before its first picture.
TEST(VideoLinkPlayer, AVideoPageShownAgainWhileTheClockRunsGoesToThePlayTimeFirst) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    const struct {
        const char* what;
        double seconds;
        int soundRate;
        long double firstAt;
        double lapSeconds;
        bool startAway;       // the clock started on the other page
        long double leaveAt;  // else the page is left once the play time is here
        long double clickAt;  // a click on the other page (0: none)
        long double backAt;   // the page is shown again once the play time is here
        SpeedFactor away = SpeedFactor::X1;  // chosen on the other page
        long double x1At = 0;  // x1 chosen again there once the play time is here (0: not)
    } cases[] = {
        {"a click while away", 8, 48000, 0, 12, false, 0.3L, 2.56L, 2.9L},
        {"the clock started while away", 8, 0, 0, 12, true, 0, 0, 1.5L},
        {"left before a video covering part of the lap", 6, 22050, 3, 12, false, 0.9L, 0, 4.5L},
        {"x4 for a while on the other page", 8, 48000, 0, 12, false, 0.3L, 0, 5.0L, SpeedFactor::X4, 4.0L},
        {"x0.5 on the other page", 8, 0, 0, 12, false, 0.5L, 0, 1.2L, SpeedFactor::X05},
        {"x4 still chosen when the page is shown", 8, 22050, 0, 12, false, 0.3L, 0, 4.0L, SpeedFactor::X4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        std::vector<int64_t> times;
        const QString err = MakeLinkClip(dir.path(), "v.mkv", c.seconds, c.soundRate, 30, &times);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        SyncedRig r(dir.path(), c.lapSeconds);
        Session& s = r.s();
        VideoLink& link = r.link();
        PlayClock& play = r.rig.play;
        ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
        ASSERT_TRUE(r.SyncFirstPictureAt(c.firstAt));
        PaneWidget pane("pane", false);
        pane.SetHost({&s, &r.rig.graphs, &link});

        // The play time after each tick, and whether the video played.
        std::vector<long double> ticks;
        std::vector<bool> playing;
        QObject::connect(play.Timer1, &QTimer::timeout, [&] {
            ticks.push_back(s.comparison.PlayTm);
            playing.push_back(!link.Paused());
        });
        s.comparison.PlayTm = 0;
        if (c.startAway) s.graphView.Page = InnerPage::Course;
        play.SpeedButtonPlayClick();
        if (!c.startAway) {
            ASSERT_TRUE(PumpUntil([&] { return s.comparison.PlayTm >= c.leaveAt; }));
            s.graphView.Page = InnerPage::Course;
        }
        // The page is away for at least one check round: a starved machine
        // that ran none while the play time moved on would show the page
        // again with the video still playing, as a switch there and back
        // within a round does.
        const int leftAt = r.checks;
        // The click is the user's: on a starved machine the play time may
        // have passed it already, and the cursor goes back to it.
        const size_t clicked = c.clickAt > 0 ? ticks.size() : 0;
        if (c.clickAt > 0) pane.MoveCursorTo(c.clickAt, PlayEntry::Other);
        s.graphView.Speed = c.away;
        if (c.x1At > 0) {
            ASSERT_TRUE(PumpUntil([&] { return s.comparison.PlayTm >= c.x1At; }));
            s.graphView.Speed = SpeedFactor::X1;
        }
        ASSERT_TRUE(PumpUntil([&] { return s.comparison.PlayTm >= c.backAt && r.checks > leftAt; }));
        const size_t asked = r.rig.player.calls.size();
        const size_t back = ticks.size();
        const size_t shownBack = r.shown.Count();
        // What the link had asked by the end of the first check round once
        // the page is shown.
        size_t firstRound = 0;
        const QMetaObject::Connection round = QObject::connect(link.TimerVideoChk, &QTimer::timeout, [&] {
            if (firstRound == 0) firstRound = r.rig.player.calls.size();
        });
        s.graphView.Page = InnerPage::Video;
        // Until the video has played through a few ticks.
        ASSERT_TRUE(PumpUntil([&] { return std::count(playing.begin() + long(back), playing.end(), true) >= 5; }));
        QObject::disconnect(round);
        play.SpeedButtonPlayClick();
        link.Stop(true);
        EXPECT_EQ(s.graphView.Speed, SpeedFactor::X1) << "the video plays at x1";

        const std::vector<long double> beforeClick(ticks.begin(), ticks.begin() + long(clicked));
        const std::vector<long double>* runs[] = {&beforeClick, &ticks};
        for (const std::vector<long double>* run : runs) {
            const int wentBack = FirstGoingBack(*run, run == &ticks ? clicked + 1 : 0);
            EXPECT_EQ(wentBack, -1) << "the play time went back from " << double((*run)[std::max(wentBack, 1) - 1])
                                    << " to " << double((*run)[std::max(wentBack, 0)]) << " (the page shown at tick "
                                    << back << ", the click before tick " << clicked << ")";
        }
        // What the link asked first once the page was shown: the picture of
        // the play time then, and play from there.
        const auto& calls = r.rig.player.calls;
        const auto resume = std::find_if(calls.begin() + long(asked), calls.end(),
                                         [](const LoggedPlayer::Call& k) { return k.what == "Resume"; });
        ASSERT_NE(resume, calls.end()) << "the video never played again";
        const auto seek = std::find_if(std::make_reverse_iterator(resume), calls.rend() - long(asked),
                                       [](const LoggedPlayer::Call& k) { return k.what == "Seek"; });
        ASSERT_NE(seek, calls.rend() - long(asked)) << "played on from where it was left";
        EXPECT_EQ(seek->pts, VideoPtsOf(link.state(), seek->playTm)) << "at play time " << double(seek->playTm);
        EXPECT_EQ(seek->flags, video::sfAny);
        EXPECT_GE(seek->playTm, c.backAt);
        EXPECT_LT(size_t(seek.base() - 1 - calls.begin()), firstRound) << "asked for after the first check round";
        // What reached the screen: first the picture of that play time, then
        // the pictures after it in order.
        const std::vector<int> after = r.shown.Since(shownBack);
        ASSERT_FALSE(after.empty());
        const int want = LinkClipFrameAt(times, seek->playTm, c.firstAt);
        EXPECT_NEAR(after.front(), want, 1) << "the first picture shown after the page, for play time "
                                            << double(seek->playTm);
        for (size_t i = 1; i < after.size(); ++i) EXPECT_GE(after[i], after[i - 1]) << i;
    }
}

// The video page left with the clock stopped and the cursor moved on
// another page, by a click or by F: shown again, the video shows the play
// time's picture, the cursor stays, and F goes on from there.
TEST(VideoLinkPlayer, AVideoPageShownAgainWithTheClockStoppedShowsThePlayTimesPicture) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    QTemporaryDir dir;
    std::vector<int64_t> times;
    const QString err = MakeLinkClip(dir.path(), "v.mkv", 8, 48000, 30, &times);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    const struct {
        const char* what;
        long double clickAt;  // on the other page; 0: three presses of F there
    } cases[] = {{"a click while away", 6.505L}, {"F pressed while away", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SyncedRig r(dir.path(), 12);
        Session& s = r.s();
        VideoLink& link = r.link();
        ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
        ASSERT_TRUE(r.SyncFirstPictureAt(0));
        PaneWidget pane("pane", false);
        pane.SetHost({&s, &r.rig.graphs, &link});
        pane.MoveCursorTo(4.005L, PlayEntry::Other);
        ASSERT_TRUE(r.Settled());
        ASSERT_EQ(r.shown.Last(), 120);

        s.graphView.Page = InnerPage::Course;
        if (c.clickAt > 0) {
            pane.MoveCursorTo(c.clickAt, PlayEntry::Other);
        } else {
            for (int i = 0; i < 3; ++i) r.rig.play.SpeedButtonFWDClick();
        }
        const long double t = s.comparison.PlayTm;
        s.graphView.Page = InnerPage::Video;
        ASSERT_TRUE(r.Looked());
        const int frame = LinkClipFrameAt(times, t, 0);
        ExpectPlayTimesPictureThenF(r, t, frame);
        link.Stop(true);
    }
}

// The video opened again in synced mode, by a reload or by loading its
// video-sync file after it was cleared or made free, with the cursor inside
// it: once the open's own seek and key step measure are done, the video
// shows the play time's picture, not the one the open's seek went to, and
// F goes on from the play time.
TEST(VideoLinkPlayer, AVideoOpenedAgainInSyncedModeShowsThePlayTimesPicture) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    QTemporaryDir dir;
    std::vector<int64_t> times;
    const QString err = MakeLinkClip(dir.path(), "v.mkv", 6, 48000, 30, &times);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    enum How { Reload, VsyAfterClear, VsyAfterFree };
    const struct {
        const char* what;
        How how;
        long double firstAt;
    } cases[] = {
        {"reload", Reload, 0},
        {"video-sync file after the video was cleared", VsyAfterClear, 0},
        {"video-sync file after the video was made free", VsyAfterFree, 0},
        {"reload of a video covering part of the lap", Reload, 1.5L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SyncedRig r(dir.path(), 8);
        Session& s = r.s();
        VideoLink& link = r.link();
        ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
        ASSERT_TRUE(r.SyncFirstPictureAt(c.firstAt));
        PaneWidget pane("pane", false);
        pane.SetHost({&s, &r.rig.graphs, &link});
        pane.MoveCursorTo(4.005L, PlayEntry::Other);
        ASSERT_TRUE(r.Settled());
        const long double t = s.comparison.PlayTm;
        const int frame = LinkClipFrameAt(times, t, c.firstAt);
        ASSERT_EQ(r.shown.Last(), frame);

        const QString vsy = dir.filePath("v.vsy");
        ASSERT_TRUE(WriteVsy(vsy, {dir.filePath("v.mkv"), link.state().VideoStaDtTm}));
        switch (c.how) {
        case Reload:
            link.SpeedButtonVideoReloadClick();
            break;
        case VsyAfterClear:
            link.SpeedButtonClrVideoClick();
            r.rig.prompts.openResults.push_back({vsy});
            link.SpeedButtonOpenVidInfClick();
            break;
        case VsyAfterFree:
            link.SpeedButtonSetStaClick();
            ASSERT_FALSE(link.VideoSynced());
            r.rig.prompts.openResults.push_back({vsy});
            link.SpeedButtonOpenVidInfClick();
            break;
        }
        ASSERT_TRUE(link.VideoSynced());
        ASSERT_TRUE(r.Opened());
        ASSERT_TRUE(r.Looked());
        ExpectPlayTimesPictureThenF(r, t, frame);
        link.Stop(true);
    }
}

// The clock stopped, a click inside a video covering part of the lap and
// then a click or step the video does not follow (outside it): the cursor
// ends where the last one put it, and the video shows its nearest picture,
// whether the second came at once or once the first click's picture was
// shown and the cursor waited to take its time.
TEST(VideoLinkPlayer, TheCursorEndsWhereTheLastClickOrStepPutIt) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    constexpr int last = 89;
    constexpr long double firstAt = 1.5L;
    QTemporaryDir dir;
    std::vector<int64_t> times;
    const QString err = MakeLinkClip(dir.path(), "v.mkv", 3, 48000, 30, &times);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    const struct {
        const char* what;
        long double first;   // the click inside
        long double second;  // a click outside; 0: B
        bool atOnce;         // else once the first click's picture was shown
        int frame;           // the picture shown at the end
    } cases[] = {
        {"a click after the video at once", 3.005L, 5.0L, true, last},
        {"a click after the video once the first picture was shown", 3.005L, 5.0L, false, last},
        {"a click before the video once the first picture was shown", 2.505L, 0.5L, false, 0},
        {"B to before the video at once", 1.52L, 0, true, 0},
        {"B to before the video once the first picture was shown", 1.52L, 0, false, 0},
    };
    // With the check timer held until the first click's wait is over, the
    // wait alone must see that the cursor was moved since it set out.
    for (const auto& c : cases) {
        for (bool checksHeld : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (checksHeld ? ", the check timer held" : ""));
            SyncedRig r(dir.path(), 5.5);
            Session& s = r.s();
            VideoLink& link = r.link();
            ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
            ASSERT_TRUE(r.SyncFirstPictureAt(firstAt));
            PaneWidget pane("pane", false);
            pane.SetHost({&s, &r.rig.graphs, &link});

            pane.MoveCursorTo(c.first, PlayEntry::Other);
            if (checksHeld) link.TimerVideoChk->stop();
            if (!c.atOnce) {
                const int frame = LinkClipFrameAt(times, c.first, firstAt);
                ASSERT_TRUE(PumpUntil([&] { return r.shown.Last() == frame && !r.engine.MovePending(); }));
            }
            long double want = c.second;
            if (c.second > 0) {
                pane.MoveCursorTo(c.second, PlayEntry::Other);
            } else {
                want = s.comparison.PlayTm - FrameStep(s.graphView.Speed);
                r.rig.play.SpeedButtonBWDClick();
            }
            ASSERT_EQ(s.comparison.PlayTm, want);
            if (checksHeld) {
                ASSERT_TRUE(PumpUntil([&] {
                    return !link.state().VideoSeekPending && !link.TimerVideo->isActive() && !r.engine.MovePending();
                }));
                EXPECT_EQ(s.comparison.PlayTm, want) << "the wait set the cursor";
                link.TimerVideoChk->start();
            }
            // Every wait over and the video at its picture.
            ASSERT_TRUE(PumpUntil([&] { return !link.TimerVideo->isActive(); }));
            ASSERT_TRUE(r.Looked());
            ASSERT_TRUE(r.Looked());
            EXPECT_EQ(s.comparison.PlayTm, want) << "the cursor";
            EXPECT_EQ(r.shown.Last(), c.frame);
            link.Stop(true);
        }
    }
}

// Ten presses of F from five pictures before the last, all at once or each
// once the step before it has shown its picture (or ended without one):
// five show the last five pictures, and each of the other five moves the
// cursor on by one step, as a single press at the last picture does. The
// cursor's label never goes back on the way, with or without sound.
TEST(VideoLinkPlayer, QuickPressesOfFAtTheVideosEndEachMoveTheCursorOn) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    constexpr int last = 89;
    for (int soundRate : {48000, 0}) {
        QTemporaryDir dir;
        const QString err = MakeLinkClip(dir.path(), "v.mkv", 3, soundRate);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        for (bool atOnce : {true, false}) {
            SCOPED_TRACE(std::string(soundRate ? "with sound" : "without sound") +
                         (atOnce ? ", all at once" : ", each once the step before ended"));
            SyncedRig r(dir.path(), 5);
            Session& s = r.s();
            VideoLink& link = r.link();
            ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
            ASSERT_TRUE(r.SyncFirstPictureAt(0));
            PaneWidget pane("pane", false);
            pane.SetHost({&s, &r.rig.graphs, &link});
            pane.MoveCursorTo((last - 5) / 30.0L + 0.005L, PlayEntry::Other);
            ASSERT_TRUE(r.Settled());
            ASSERT_EQ(r.shown.Last(), last - 5);
            const size_t from = r.rig.panes.shown.size() - 1;

            for (int press = 0; press < 10; ++press) {
                r.rig.play.SpeedButtonFWDClick();
                if (!atOnce) ASSERT_TRUE(PumpUntil([&] { return !r.engine.MovePending(); })) << press;
            }
            ASSERT_TRUE(PumpUntil([&] { return !link.TimerVideo->isActive(); }));
            ASSERT_TRUE(r.Settled());
            const auto& labels = r.rig.panes.shown;
            const int wentBack = FirstGoingBack(labels, from + 1);
            EXPECT_EQ(wentBack, -1) << "the label went back from " << double(labels[std::max(wentBack, 1) - 1])
                                    << " to " << double(labels[std::max(wentBack, 0)]);
            EXPECT_EQ(r.shown.Last(), last);
            EXPECT_NEAR(double(s.comparison.PlayTm), double(r.ShownTime() + 5 * FrameStep(s.graphView.Speed)), 1e-9);
            EXPECT_EQ(labels.back(), s.comparison.PlayTm) << "the label shows the cursor";
            link.Stop(true);
        }
    }
}

namespace {

// The labels the panes showed from index from on, each at least t.
int FirstBelow(const std::vector<long double>& v, size_t from, long double t) {
    for (size_t i = from; i < v.size(); ++i)
        if (v[i] < t) return int(i);
    return -1;
}

} // namespace

// The clock stopped and the cursor moved where the video did not follow
// it: a click or the clock run on another page, a lap removed, a reload.
// F pressed at once counts from the play time, never from the picture the
// video was left on: the video is brought to the play time's picture and
// steps on from it, and the cursor takes the next picture's time. F pressed
// while the reopened video's own first seek and key-step measure are under
// way moves the cursor by its own step, and the video is brought there
// after, its key step measured. The cursor's label never goes back.
TEST(VideoLinkPlayer, FCountsFromThePlayTimeWhateverMovedTheCursor) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    QTemporaryDir dir;
    std::vector<int64_t> wholeTimes, partTimes;
    const QString whole = MakeLinkClip(dir.path(), "whole.mkv", 8, 48000, 30, &wholeTimes);
    ASSERT_TRUE(whole.isEmpty()) << whole.toStdString();
    const QString part = MakeLinkClip(dir.path(), "part.mkv", 6, 22050, 30, &partTimes);
    ASSERT_TRUE(part.isEmpty()) << part.toStdString();
    enum How { ClickAway, PlayedAway, LapRemoved, LapRemovedAWhileAgo, ReloadAtOnce, ReloadAfterFirstPicture };
    const struct {
        const char* what;
        const char* clip;
        const std::vector<int64_t>* times;  // its pictures' own times
        long double firstAt;                // the play time of its first picture
        How how;
        long double at;      // the cursor before
        long double moveTo;  // a click away
    } cases[] = {
        {"a click on another page", "whole.mkv", &wholeTimes, 0, ClickAway, 1.005L, 4.005L},
        {"a click on another page, a video covering part of the lap", "part.mkv", &partTimes, 3, ClickAway, 4.005L,
         7.005L},
        {"the clock stopped on another page while the video played", "whole.mkv", &wholeTimes, 0, PlayedAway, 1.005L,
         0},
        {"the second lap removed", "whole.mkv", &wholeTimes, 0, LapRemoved, 4.005L, 0},
        {"the second lap removed a while ago", "whole.mkv", &wholeTimes, 0, LapRemovedAWhileAgo, 4.005L, 0},
        {"F at once after a reload", "whole.mkv", &wholeTimes, 0, ReloadAtOnce, 3.005L, 0},
        {"F once the reloaded video's first picture was shown", "whole.mkv", &wholeTimes, 0, ReloadAfterFirstPicture,
         3.005L, 0},
        {"F at once after a reload, a video covering part of the lap", "part.mkv", &partTimes, 3, ReloadAtOnce,
         6.005L, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SyncedRig r(dir.path(), 12);
        Session& s = r.s();
        VideoLink& link = r.link();
        PlayClock& play = r.rig.play;
        s.loadedLaps.LapDt.push_back(StraightLap("0001", 12));
        s.loadedLaps.LapDtNum = 2;
        SetDispSlot(s.loadedLaps, s.comparison, 1, 1);
        ASSERT_TRUE(r.Open(dir.filePath(c.clip)));
        ASSERT_TRUE(r.SyncFirstPictureAt(c.firstAt));
        PaneWidget pane("pane", false);
        pane.SetHost({&s, &r.rig.graphs, &link});
        pane.MoveCursorTo(c.at, PlayEntry::Other);
        ASSERT_TRUE(r.Settled());
        ASSERT_EQ(r.shown.Last(), LinkClipFrameAt(*c.times, s.comparison.PlayTm, c.firstAt));

        bool duringOpen = false;
        switch (c.how) {
        case ClickAway:
            s.graphView.Page = InnerPage::Course;
            pane.MoveCursorTo(c.moveTo, PlayEntry::Other);
            s.graphView.Page = InnerPage::Video;
            break;
        case PlayedAway: {
            play.SpeedButtonPlayClick();
            ASSERT_TRUE(PumpUntil([&] { return !link.Paused() && s.comparison.PlayTm >= c.at + 0.5L; }));
            s.graphView.Page = InnerPage::Course;
            const long double away = s.comparison.PlayTm;
            ASSERT_TRUE(PumpUntil([&] { return s.comparison.PlayTm >= away + 1; }));
            play.SpeedButtonPlayClick();
            s.graphView.Page = InnerPage::Video;
            break;
        }
        case LapRemoved:
        case LapRemovedAWhileAgo:
            DelTrgDt(s.loadedLaps, s.comparison, 1, r.rig.graphs, link);
            ASSERT_EQ(s.comparison.PlayTm, 0);
            if (c.how == LapRemovedAWhileAgo) {
                ASSERT_TRUE(r.Looked());
                ASSERT_TRUE(r.Looked());
                EXPECT_EQ(r.shown.Last(), 0) << "the play time's picture";
            }
            break;
        case ReloadAtOnce:
        case ReloadAfterFirstPicture: {
            const size_t before = r.shown.Count();
            link.SpeedButtonVideoReloadClick();
            if (c.how == ReloadAfterFirstPicture) ASSERT_TRUE(PumpUntil([&] { return r.shown.Count() > before; }));
            duringOpen = true;
            break;
        }
        }
        const long double t = s.comparison.PlayTm;
        const size_t from = r.rig.panes.shown.size();
        const int64_t ptsBefore = link.CurrentPts();
        const size_t shownBefore = r.shown.Count();
        const size_t asked = r.rig.player.calls.size();
        play.SpeedButtonFWDClick();
        if (duringOpen) ASSERT_TRUE(r.Opened());
        ASSERT_TRUE(r.Settled());
        ASSERT_TRUE(r.Looked());
        ASSERT_TRUE(r.Looked());
        const auto& labels = r.rig.panes.shown;
        const int below = FirstBelow(labels, from, t);
        EXPECT_EQ(below, -1) << "the cursor went back from " << double(t) << " to "
                             << double(labels[size_t(std::max(below, 0))]);
        const long double now = s.comparison.PlayTm;
        if (duringOpen) {
            EXPECT_NEAR(double(now), double(t + FrameStep(s.graphView.Speed)), 1e-9) << "the step's own time";
            EXPECT_NE(link.state().VideoKeyStep, 1'000'000) << "the key step measured";
            EXPECT_EQ(r.shown.Last(), LinkClipFrameAt(*c.times, now, c.firstAt)) << "the play time's picture";
        } else {
            std::string trace = "t " + std::to_string(double(t)) + ", pts before F " + std::to_string(ptsBefore) +
                                ", now " + std::to_string(link.CurrentPts()) + ", shown since F " +
                                ::testing::PrintToString(r.shown.Since(shownBefore)) + ", asked:";
            for (size_t i = asked; i < r.rig.player.calls.size(); ++i)
                trace += " " + r.rig.player.calls[i].what + " " + std::to_string(r.rig.player.calls[i].pts) + "/" +
                         std::to_string(r.rig.player.calls[i].flags);
            EXPECT_EQ(r.shown.Last(), LinkClipFrameAt(*c.times, t, c.firstAt) + 1) << "the picture after the play time's; " << trace;
            EXPECT_NEAR(double(now), double(r.ShownTime()), 1e-9) << "the cursor at the picture's time";
        }
        EXPECT_EQ(labels.back(), now) << "the label shows the cursor";
        link.Stop(true);
    }
}

// "To start" while the cursor still waits for a click's picture, asked at
// once after the click or once its picture was shown: the play clock's seek
// is the latest move, so the cursor stays at the start, its label never
// shows the click's time again, and the video shows the first picture.
TEST(VideoLinkPlayer, TheClocksSeekEndsAnEarlierWait) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    QTemporaryDir dir;
    const QString err = MakeLinkClip(dir.path(), "v.mkv", 6, 48000);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    for (bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "at once" : "once the click's picture was shown");
        SyncedRig r(dir.path(), 8);
        Session& s = r.s();
        VideoLink& link = r.link();
        ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
        ASSERT_TRUE(r.SyncFirstPictureAt(0));
        PaneWidget pane("pane", false);
        pane.SetHost({&s, &r.rig.graphs, &link});
        pane.MoveCursorTo(3.005L, PlayEntry::Other);
        if (!atOnce) {
            ASSERT_TRUE(PumpUntil([&] { return r.shown.Last() == 90 && !r.engine.MovePending(); }));
            ASSERT_TRUE(link.state().VideoSeekPending) << "the cursor still waits";
        }
        const size_t from = r.rig.panes.shown.size();
        r.rig.play.SpeedButtonToStartClick();
        ASSERT_TRUE(r.Settled());
        ASSERT_TRUE(r.Looked());
        ASSERT_TRUE(r.Looked());
        const auto& labels = r.rig.panes.shown;
        for (size_t i = from; i < labels.size(); ++i) EXPECT_EQ(labels[i], 0) << "label " << i - from;
        EXPECT_EQ(s.comparison.PlayTm, 0);
        EXPECT_EQ(r.shown.Last(), 0);
        link.Stop(true);
    }
}

// Six presses of B from 3.5 s on a video whose first picture is at 3 s:
// pressed at once they take the cursor as far as six presses each made once
// the one before had settled. Each moves the cursor, at the video's
// first picture as elsewhere; the video ends on its first picture.
TEST(VideoLinkPlayer, EachPressOfBMovesTheCursorAlsoAtTheVideosStart) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    QTemporaryDir dir;
    const QString err = MakeLinkClip(dir.path(), "v.mkv", 6, 22050);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    long double paced = -1;
    for (bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "at once" : "each once the one before settled");
        SyncedRig r(dir.path(), 12);
        Session& s = r.s();
        VideoLink& link = r.link();
        ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
        ASSERT_TRUE(r.SyncFirstPictureAt(3));
        PaneWidget pane("pane", false);
        pane.SetHost({&s, &r.rig.graphs, &link});
        pane.MoveCursorTo(3.505L, PlayEntry::Other);
        ASSERT_TRUE(r.Settled());
        ASSERT_EQ(r.shown.Last(), 15);
        for (int press = 0; press < 6; ++press) {
            r.rig.play.SpeedButtonBWDClick();
            if (!atOnce) {
                ASSERT_TRUE(r.Settled()) << press;
                ASSERT_TRUE(PumpUntil([&] { return !link.TimerVideo->isActive(); })) << press;
            }
        }
        ASSERT_TRUE(r.Settled());
        ASSERT_TRUE(r.Looked());
        ASSERT_TRUE(r.Looked());
        const long double end = s.comparison.PlayTm;
        if (!atOnce) {
            // Two presses at most are steps of the video (its key step is a
            // third of a second or more); the others move the cursor before it.
            EXPECT_LE(end, 2.6L + 1e-9L);
            paced = end;
        } else {
            // Within half a step: a press at once counts from the time the
            // seek before it went to, a paced one from its picture's time
            // (the clip's first picture comes 46 ms after its time 0).
            EXPECT_NEAR(double(end), double(paced), 0.05) << "a press lost or doubled";
        }
        EXPECT_EQ(r.shown.Last(), 0);
        link.Stop(true);
    }
}

// The video-sync file loaded while the clock runs: the video is played from
// the play time only once the open's own seek and key-step measure are
// done, so that seek never moves a playing video back towards its start.
// What reached the screen from the play time's picture on goes forward, and
// the play time never goes back.
TEST(VideoLinkPlayer, AVideoSyncFileLoadedWhileTheClockRunsPlaysOnFromThePlayTime) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    QTemporaryDir dir;
    std::vector<int64_t> times;
    const QString err = MakeLinkClip(dir.path(), "v.mkv", 8, 48000, 30, &times);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    SyncedRig r(dir.path(), 12);
    Session& s = r.s();
    VideoLink& link = r.link();
    PlayClock& play = r.rig.play;
    ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
    ASSERT_TRUE(r.SyncFirstPictureAt(0));
    const QString vsy = dir.filePath("v.vsy");
    ASSERT_TRUE(WriteVsy(vsy, {dir.filePath("v.mkv"), link.state().VideoStaDtTm}));
    link.SpeedButtonClrVideoClick();

    std::vector<long double> ticks;
    std::vector<bool> playing;
    QObject::connect(play.Timer1, &QTimer::timeout, [&] {
        ticks.push_back(s.comparison.PlayTm);
        playing.push_back(!link.Paused());
    });
    s.comparison.PlayTm = 0;
    play.SpeedButtonPlayClick();
    ASSERT_TRUE(PumpUntil([&] { return s.comparison.PlayTm >= 2; }));
    const size_t asked = r.rig.player.calls.size();
    const size_t shownFrom = r.shown.Count();
    const size_t loadedAt = ticks.size();
    r.rig.prompts.openResults.push_back({vsy});
    link.SpeedButtonOpenVidInfClick();
    ASSERT_TRUE(link.VideoSynced());
    ASSERT_TRUE(PumpUntil([&] { return std::count(playing.begin() + long(loadedAt), playing.end(), true) >= 10; }));
    play.SpeedButtonPlayClick();
    link.Stop(true);

    const int wentBack = FirstGoingBack(ticks);
    EXPECT_EQ(wentBack, -1) << "the play time went back at tick " << wentBack;
    const auto& calls = r.rig.player.calls;
    const auto resume = std::find_if(calls.begin() + long(asked), calls.end(),
                                     [](const LoggedPlayer::Call& k) { return k.what == "Resume"; });
    ASSERT_NE(resume, calls.end());
    const auto firstSeek = std::find_if(calls.begin() + long(asked), calls.end(), [](const LoggedPlayer::Call& k) {
        return k.what == "Seek" && k.flags == 0;
    });
    EXPECT_LT(firstSeek - calls.begin(), resume - calls.begin()) << "played before the open's own seek";
    const std::vector<int> after = r.shown.Since(shownFrom);
    const int at = LinkClipFrameAt(times, resume->playTm, 0);
    const auto reached = std::find_if(after.begin(), after.end(), [&](int f) { return f >= at - 1; });
    ASSERT_NE(reached, after.end()) << "the play time's picture never shown";
    for (auto i = reached + 1; i != after.end(); ++i) EXPECT_GE(*i, *(i - 1)) << "picture " << (i - after.begin());
}

// Synced videos of every picture rate, with and without sound, tied at the
// lap's start or part-way into it: the open's own seek and key-step measure
// end also where the seek 66 ms on shows the picture shown already (a slow
// video, whose player reports no move); then a click shows the play time's
// picture and the cursor takes its time, F shows the next picture, B goes
// back by the key step, the clock plays the video, which drives the play
// time forward, and a reload shows the play time's picture again.
TEST(VideoLinkPlayer, EveryPictureRateFollowsThePlayTime) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    constexpr double seconds = 6;
    const struct {
        int fps;
        int soundRate;
        long double firstAt;  // the play time of the first picture
    } cases[] = {
        {2, 0, 0},  {2, 22050, 2}, {5, 48000, 0}, {5, 0, 2},      {10, 0, 0},
        {10, 44100, 2}, {30, 48000, 0}, {30, 0, 2}, {60, 0, 0}, {60, 48000, 2},
    };
    for (const auto& c : cases) {
        const std::string what =
            LinkClipText(c.fps, c.soundRate) + ", first picture at " + std::to_string(double(c.firstAt)) + " s";
        SCOPED_TRACE(what);
        QTemporaryDir dir;
        std::vector<int64_t> times;
        const QString err = MakeLinkClip(dir.path(), "v.mkv", seconds, c.soundRate, c.fps, &times);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        SyncedRig r(dir.path(), 10);
        Session& s = r.s();
        VideoLink& link = r.link();
        PlayClock& play = r.rig.play;
        const auto frameAt = [&](long double t) { return LinkClipFrameAt(times, t, c.firstAt); };
        r.rig.prompts.openResults.push_back({dir.filePath("v.mkv")});
        link.SpeedButtonOpenVideoClick();
        ASSERT_TRUE(PumpUntil([&] { return !link.Opening(); })) << "the open's own moves never ended";
        ASSERT_TRUE(r.Settled());
        EXPECT_EQ(link.state().VideoKeyStep, 330'000);
        ASSERT_TRUE(r.SyncFirstPictureAt(c.firstAt));
        PaneWidget pane("pane", false);
        pane.SetHost({&s, &r.rig.graphs, &link});
        // The picture shown is the play time's, and the cursor at its time.
        // The blocks carry a picture's number's low 8 bits (60 fps passes 255).
        const auto expectAtPicture = [&](const char* move, int frame) {
            EXPECT_EQ(r.shown.Last(), frame % 256) << move;
            EXPECT_NEAR(double(s.comparison.PlayTm), double(r.ShownTime()), 1e-9) << move;
            EXPECT_NEAR(double(s.comparison.PlayTm), double(c.firstAt) + double(frame) / c.fps, 0.002) << move;
        };

        const long double click = c.firstAt + 2.27L;
        pane.MoveCursorTo(click, PlayEntry::Other);
        ASSERT_TRUE(r.Settled());
        expectAtPicture("click", frameAt(click));
        const int clicked = r.shown.Last();
        play.SpeedButtonFWDClick();
        ASSERT_TRUE(r.Settled());
        expectAtPicture("F", clicked + 1);
        const long double beforeB = s.comparison.PlayTm;
        play.SpeedButtonBWDClick();
        ASSERT_TRUE(r.Settled());
        expectAtPicture("B", frameAt(beforeB - 0.33L));

        // Played on the clock: the video plays and drives the play time.
        std::vector<long double> ticks;
        int driven = 0;
        const QMetaObject::Connection tick = QObject::connect(play.Timer1, &QTimer::timeout, [&] {
            ticks.push_back(s.comparison.PlayTm);
            if (!link.Paused() && !link.VideoMoving()) ++driven;
        });
        const long double start = s.comparison.PlayTm;
        play.SpeedButtonPlayClick();
        ASSERT_TRUE(PumpUntil([&] { return driven >= 8 && s.comparison.PlayTm >= start + 1.2L; }))
            << "ticks the video drove: " << driven;
        play.SpeedButtonPlayClick();
        QObject::disconnect(tick);
        ASSERT_TRUE(r.Settled());
        const int wentBack = FirstGoingBack(ticks);
        EXPECT_EQ(wentBack, -1) << "the play time went back at tick " << wentBack;
        expectAtPicture("stopped", frameAt(s.comparison.PlayTm));

        // Reloaded: the play time's picture once the open's own moves are done.
        const long double t = s.comparison.PlayTm;
        link.SpeedButtonVideoReloadClick();
        ASSERT_TRUE(PumpUntil([&] { return !link.Opening(); })) << "reload: the open's own moves never ended";
        ASSERT_TRUE(r.Looked());
        ASSERT_TRUE(r.Looked());
        EXPECT_EQ(r.shown.Last(), frameAt(t) % 256) << "reload";
        EXPECT_EQ(s.comparison.PlayTm, t) << "reload: the cursor stays";
        link.Stop(true);
    }
}

// Moves that show the picture shown already raise no report from the
// player: two clicks within one picture, B held at the video's first
// picture, clicks on its last picture. Each wait still ends, and F goes on
// from the picture: the next one, or past the last one by its own step.
TEST(VideoLinkPlayer, AMoveToThePictureShownEndsItsWait) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    constexpr int last = 89;
    QTemporaryDir dir;
    const QString err = MakeLinkClip(dir.path(), "v.mkv", 3, 48000);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    enum Then { Click, B };
    const struct {
        const char* what;
        long double first;   // a click
        Then then;
        long double second;  // the second click
        int frame;           // the picture shown before F
    } cases[] = {
        {"two clicks within one picture", 1.005L, Click, 1.015L, 30},
        {"B at the first picture", 0.005L, B, 0, 0},
        {"two clicks on the last picture", last / 30.0L + 0.002L, Click, last / 30.0L + 0.008L, last},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SyncedRig r(dir.path(), 5);
        Session& s = r.s();
        VideoLink& link = r.link();
        ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
        ASSERT_TRUE(r.SyncFirstPictureAt(0));
        PaneWidget pane("pane", false);
        pane.SetHost({&s, &r.rig.graphs, &link});
        pane.MoveCursorTo(c.first, PlayEntry::Other);
        ASSERT_TRUE(r.Settled());
        ASSERT_EQ(r.shown.Last(), c.frame);
        if (c.then == Click)
            pane.MoveCursorTo(c.second, PlayEntry::Other);
        else
            r.rig.play.SpeedButtonBWDClick();
        ASSERT_TRUE(r.Settled()) << "the wait never ended";
        EXPECT_EQ(r.shown.Last(), c.frame);
        const long double before = s.comparison.PlayTm;
        r.rig.play.SpeedButtonFWDClick();
        ASSERT_TRUE(r.Settled());
        if (c.frame < last) {
            EXPECT_EQ(r.shown.Last(), c.frame + 1) << "F";
            EXPECT_NEAR(double(s.comparison.PlayTm), double(r.ShownTime()), 1e-9) << "F";
        } else {
            EXPECT_EQ(r.shown.Last(), last) << "F";
            EXPECT_NEAR(double(s.comparison.PlayTm - before), 0.1, 1e-9) << "F past the last picture";
        }
        link.Stop(true);
    }
}

// F then B: B counts back from the picture F goes to, not from F's own
// step, at any speed; pressed at once or each once the one before settled,
// they end on the same picture, and B never moves the cursor forward.
TEST(VideoLinkPlayer, BAfterFCountsFromThePictureFGoesTo) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    QTemporaryDir dir;
    std::vector<int64_t> times;
    const QString err = MakeLinkClip(dir.path(), "v.mkv", 8, 48000, 30, &times);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    for (SpeedFactor speed : {SpeedFactor::X1, SpeedFactor::X8}) {
        for (bool atOnce : {true, false}) {
            SCOPED_TRACE(std::string(speed == SpeedFactor::X1 ? "x1" : "x8") + (atOnce ? ", at once" : ", paced"));
            SyncedRig r(dir.path(), 12);
            Session& s = r.s();
            VideoLink& link = r.link();
            ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
            ASSERT_TRUE(r.SyncFirstPictureAt(0));
            PaneWidget pane("pane", false);
            pane.SetHost({&s, &r.rig.graphs, &link});
            pane.MoveCursorTo(3.005L, PlayEntry::Other);
            ASSERT_TRUE(r.Settled());
            ASSERT_EQ(r.shown.Last(), 90);
            const long double from = s.comparison.PlayTm;
            s.graphView.Speed = speed;
            r.rig.play.SpeedButtonFWDClick();
            if (!atOnce) {
                ASSERT_TRUE(r.Settled());
            }
            r.rig.play.SpeedButtonBWDClick();
            EXPECT_LE(s.comparison.PlayTm, from) << "B moved the cursor forward";
            ASSERT_TRUE(r.Settled());
            const int want = LinkClipFrameAt(times, 91 / 30.0L - 0.33L, 0);
            EXPECT_EQ(r.shown.Last(), want);
            EXPECT_NEAR(double(s.comparison.PlayTm), double(r.ShownTime()), 1e-9);
            EXPECT_LE(s.comparison.PlayTm, from);
            link.Stop(true);
        }
    }
}

// The same play time past the video's last picture, reached by F past it
// or put there by a click: B counts back from that play time's picture, the
// last, and ends on the same picture either way.
TEST(VideoLinkPlayer, BPastTheLastPictureCountsFromItWhicheverWayTheCursorCame) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    constexpr int last = 89;
    QTemporaryDir dir;
    std::vector<int64_t> times;
    const QString err = MakeLinkClip(dir.path(), "v.mkv", 3, 48000, 30, &times);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    long double byF = -1;
    for (bool click : {false, true}) {
        SCOPED_TRACE(click ? "a click there" : "F past the last picture");
        SyncedRig r(dir.path(), 5);
        Session& s = r.s();
        VideoLink& link = r.link();
        ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
        ASSERT_TRUE(r.SyncFirstPictureAt(0));
        PaneWidget pane("pane", false);
        pane.SetHost({&s, &r.rig.graphs, &link});
        if (!click) {
            pane.MoveCursorTo((last - 2) / 30.0L + 0.005L, PlayEntry::Other);
            ASSERT_TRUE(r.Settled());
            for (int i = 0; i < 3; ++i) {
                r.rig.play.SpeedButtonFWDClick();
                ASSERT_TRUE(r.Settled());
            }
            ASSERT_EQ(r.shown.Last(), last);
            byF = s.comparison.PlayTm;
        } else {
            pane.MoveCursorTo(byF, PlayEntry::Other);
            ASSERT_TRUE(r.Settled());
            ASSERT_TRUE(r.Looked());
            ASSERT_EQ(r.shown.Last(), last);
        }
        ASSERT_GT(byF, last / 30.0L);
        r.rig.play.SpeedButtonBWDClick();
        ASSERT_TRUE(r.Settled());
        EXPECT_EQ(r.shown.Last(), LinkClipFrameAt(times, r.ShownTime(), 0));
        EXPECT_EQ(r.shown.Last(), LinkClipFrameAt(times, last / 30.0L - 0.33L, 0)) << "B from the last picture";
        EXPECT_NEAR(double(s.comparison.PlayTm), double(r.ShownTime()), 1e-9);
        link.Stop(true);
    }
}

// Synced clips of every picture rate, with and without sound, tied at the
// lap's start or 1 s into a 7 s lap, played with the clock from 2 s after
// their first picture to the lap's end; then left, the clock started again
// on another page (after a click there, or from the lap's end), and the
// page shown again while the play time lies inside the clip. Judged by what
// the clock read and decided on each tick, and what the link asked:
// - while the video drives, the cursor stands still only once it has
//   reached the end of the picture shown (the next one is late), also while
//   the sound plays on after the last picture; the last picture moves the
//   cursor as every other does; the play time never goes back;
// - shown again, the video that played to its end is brought to the play
//   time's picture in the first check round and drives the clock again.
TEST(VideoLinkPlayer, AClipPlayedToItsEndLeavesTheClockItsTimeAndFollowsThePlayTimeAgain) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    constexpr double seconds = 4;
    const struct {
        int fps;
        int soundRate;
        long double firstAt;  // the play time of the first picture
        bool clickAway;       // else play again from the lap's end
    } cases[] = {
        {2, 0, 0, true}, {2, 22050, 1, false}, {5, 48000, 0, false},
        {5, 0, 1, true}, {30, 0, 1, false},    {60, 48000, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(LinkClipText(c.fps, c.soundRate) + ", first picture at " + std::to_string(double(c.firstAt)) +
                     " s" + (c.clickAway ? ", a click away" : ", play again from the lap's end"));
        QTemporaryDir dir;
        const QString err = MakeLinkClip(dir.path(), "v.mkv", seconds, c.soundRate, c.fps);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        SyncedRig r(dir.path(), 7);
        Session& s = r.s();
        VideoLink& link = r.link();
        PlayClock& play = r.rig.play;
        ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
        ASSERT_TRUE(r.SyncFirstPictureAt(c.firstAt));
        PaneWidget pane("pane", false);
        pane.SetHost({&s, &r.rig.graphs, &link});
        const int last = int(seconds * c.fps) - 1;
        const long double picture = 1.0L / c.fps;
        const long double ofs = link.VideoOfsPts() / 1e6L;
        const auto frameOf = [&](long long pts) { return int(std::llround(double((pts / 1e6L - ofs - c.firstAt) * c.fps))); };

        // What each tick read of the video and decided.
        struct Seen {
            long double playTm;
            qint64 now;
            bool driven;  // the video's picture drove the play time
            long long pts;
        };
        std::vector<Seen> ticks;
        QObject::connect(play.Timer1, &QTimer::timeout, [&] {
            const ClockReads::Read& k = r.rig.reads.read;
            const bool driven = s.graphView.Page == InnerPage::Video && k.paused && !*k.paused && k.moving &&
                                !*k.moving && k.pts && *k.pts >= link.VideoOfsPts() && *k.pts <= link.VideoEndPts();
            ticks.push_back({s.comparison.PlayTm, r.rig.clock.last, driven, k.pts.value_or(-1)});
            r.rig.reads.read = {};
        });
        pane.MoveCursorTo(c.firstAt + 2.001L, PlayEntry::Other);
        ASSERT_TRUE(r.Settled());
        r.rig.reads.read = {};
        play.SpeedButtonPlayClick();
        ASSERT_TRUE(PumpUntil([&] { return !s.graphView.Playing; }, 30000));
        int driven = 0;
        for (size_t i = 1; i < ticks.size(); ++i) {
            const Seen& a = ticks[i - 1];
            const Seen& b = ticks[i];
            const std::string where = "tick " + std::to_string(i) + " at " + std::to_string(double(b.playTm));
            EXPECT_GE(b.playTm, a.playTm) << where << ": the play time went back";
            if (b.driven) ++driven;
            if (a.driven && b.driven) {
                const long double shown = (b.pts / 1e6L - ofs);
                const long double ran = std::min(a.playTm + (b.now - a.now) / 1e9L, shown + picture);
                EXPECT_GE(b.playTm, ran - 1e-6L) << where << ": the cursor stood still on picture " << frameOf(b.pts);
            }
            if (b.pts >= 0 && frameOf(b.pts) == last) {
                EXPECT_GE(b.playTm, b.pts / 1e6L - ofs - 1e-6L) << where << ": behind the last picture";
            }
        }
        EXPECT_GE(driven, 3) << "ticks the video drove";
        EXPECT_EQ(s.comparison.PlayTm, s.comparison.DispLapSec);

        // Away, the clock started again there, and back inside the clip.
        s.graphView.Page = InnerPage::Course;
        if (c.clickAway) pane.MoveCursorTo(c.firstAt + 0.5L, PlayEntry::Other);
        play.SpeedButtonPlayClick();
        ASSERT_TRUE(PumpUntil([&] { return s.comparison.PlayTm >= c.firstAt + 1.0L; }));
        const size_t asked = r.rig.player.calls.size();
        const size_t back = ticks.size();
        size_t firstRound = 0;
        const QMetaObject::Connection round = QObject::connect(link.TimerVideoChk, &QTimer::timeout, [&] {
            if (firstRound == 0) firstRound = r.rig.player.calls.size();
        });
        s.graphView.Page = InnerPage::Video;
        if (s.comparison.PlayTm > c.firstAt + 3.0L) {
            // A starved machine ran the clock near the clip's end meanwhile.
            std::cout << "[          ] the page was shown at " << double(s.comparison.PlayTm) << " s: not judged\n";
            play.SpeedButtonPlayClick();
            link.Stop(true);
            continue;
        }
        const auto drivenSince = [&] {
            return std::count_if(ticks.begin() + long(back), ticks.end(), [](const Seen& k) { return k.driven; });
        };
        ASSERT_TRUE(PumpUntil([&] { return drivenSince() >= 3 || !s.graphView.Playing; }, 30000));
        QObject::disconnect(round);
        if (s.graphView.Playing) play.SpeedButtonPlayClick();
        link.Stop(true);
        EXPECT_GE(drivenSince(), 3) << "the video never drove the clock again";
        for (size_t i = back + 1; i < ticks.size(); ++i)
            EXPECT_GE(ticks[i].playTm, ticks[i - 1].playTm) << "tick " << i << ": the play time went back";
        const auto& calls = r.rig.player.calls;
        const auto seek = std::find_if(calls.begin() + long(asked), calls.end(),
                                       [](const LoggedPlayer::Call& k) { return k.what == "Seek"; });
        ASSERT_NE(seek, calls.end()) << "the video was not brought to the play time";
        EXPECT_EQ(seek->pts, VideoPtsOf(link.state(), seek->playTm)) << "at play time " << double(seek->playTm);
        EXPECT_EQ(seek->flags, video::sfAny);
        EXPECT_LT(size_t(seek - calls.begin()), firstRound) << "asked for after the first check round";
        EXPECT_NE(std::find_if(seek, calls.end(), [](const LoggedPlayer::Call& k) { return k.what == "Resume"; }),
                  calls.end())
            << "not played from there";
    }
}

// B pressed right after F ends where the same B ends once F has settled:
// F at the last picture of a clip with sound (its step finds no picture),
// and F that first brings the video to the play time (the cursor was
// moved on another page). B counts from the picture F goes to, never past
// the last one.
TEST(VideoLinkPlayer, BRightAfterFEndsWhereBOnceFSettledDoes) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    constexpr double seconds = 3;
    const struct {
        const char* what;
        int fps;
        int soundRate;
        long double firstAt;  // the play time of the first picture
        bool atLast;          // else F brings the video to the play time first
    } cases[] = {
        {"F at the last picture", 30, 48000, 0, true},
        {"F at the last picture", 60, 22050, 1, true},
        {"F bringing the video to the play time", 30, 0, 1, false},
        {"F bringing the video to the play time", 5, 48000, 0, false},
    };
    for (const auto& c : cases) {
        const int last = int(seconds * c.fps) - 1;
        std::vector<int64_t> times;
        const auto frameAt = [&](long double t) { return LinkClipFrameAt(times, t, c.firstAt); };
        int ended[2] = {-1, -1};
        long double cursor[2] = {-1, -1};
        for (bool atOnce : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + ", " + LinkClipText(c.fps, c.soundRate) + ", first picture at " +
                         std::to_string(double(c.firstAt)) + " s" + (atOnce ? ", B at once" : ", B once F settled"));
            QTemporaryDir dir;
            const QString err = MakeLinkClip(dir.path(), "v.mkv", seconds, c.soundRate, c.fps, &times);
            ASSERT_TRUE(err.isEmpty()) << err.toStdString();
            SyncedRig r(dir.path(), 5);
            Session& s = r.s();
            VideoLink& link = r.link();
            ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
            ASSERT_TRUE(r.SyncFirstPictureAt(c.firstAt));
            PaneWidget pane("pane", false);
            pane.SetHost({&s, &r.rig.graphs, &link});
            int from;  // the picture F goes from
            if (c.atLast) {
                pane.MoveCursorTo(c.firstAt + last / (long double)c.fps + 0.002L, PlayEntry::Other);
                ASSERT_TRUE(r.Settled());
                // Read and decoded to the end: the player knows it is the last.
                ASSERT_TRUE(PumpUntil([&] { return link.player().LastPictureShown(); }));
                from = last;
            } else {
                pane.MoveCursorTo(c.firstAt + 1.005L, PlayEntry::Other);
                ASSERT_TRUE(r.Settled());
                s.graphView.Page = InnerPage::Course;
                pane.MoveCursorTo(c.firstAt + 2.005L, PlayEntry::Other);
                s.graphView.Page = InnerPage::Video;
                from = frameAt(c.firstAt + 2.005L);
            }
            ASSERT_EQ(r.shown.Last(), c.atLast ? last : frameAt(c.firstAt + 1.005L));
            r.rig.play.SpeedButtonFWDClick();
            if (!atOnce) {
                ASSERT_TRUE(r.Settled());
            }
            r.rig.play.SpeedButtonBWDClick();
            // Pressed at once after a seek, B's own seek may wait for the
            // check timer: the player takes one seek at a time.
            ASSERT_TRUE(r.Settled());
            ASSERT_TRUE(r.Looked());
            ASSERT_TRUE(r.Looked());
            const int to = std::min(from + 1, last);
            EXPECT_EQ(r.shown.Last(), frameAt(c.firstAt + to / (long double)c.fps - 0.33L));
            // At the picture's time (to its microsecond when the cursor
            // waited for the picture, else on the pictures' grid).
            EXPECT_NEAR(double(s.comparison.PlayTm), double(r.ShownTime()), 1e-4);
            ended[atOnce] = r.shown.Last();
            cursor[atOnce] = s.comparison.PlayTm;
            link.Stop(true);
        }
        EXPECT_EQ(ended[true], ended[false]) << c.what << ", " << c.fps << " fps";
        EXPECT_NEAR(double(cursor[true]), double(cursor[false]), 1e-4) << c.what << ", " << c.fps << " fps";
    }
}

// "To start" in free mode, after a click on the bar (or at once after it,
// while the bar's seek is still to be carried out): the first picture is
// shown and stays, at every picture rate, so a tie made there is right.
TEST(VideoLinkPlayer, ToStartShowsTheFirstPictureAtEveryRate) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    const struct {
        int fps;
        int soundRate;
        bool atOnce;
    } cases[] = {{2, 0, false},  {5, 48000, false}, {30, 0, false},
                 {30, 44100, true}, {60, 0, false}, {60, 22050, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(LinkClipText(c.fps, c.soundRate) + (c.atOnce ? ", at once after the bar" : ""));
        QTemporaryDir dir;
        const QString err = MakeLinkClip(dir.path(), "v.mkv", 4, c.soundRate, c.fps);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        SyncedRig r(dir.path(), 5);
        VideoLink& link = r.link();
        ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
        size_t from = r.shown.Count();
        link.PaintBoxVideoBarMouseDown(true, 4 + 250, 408);
        if (!c.atOnce) {
            ASSERT_TRUE(r.Settled());
            ASSERT_GT(r.shown.Last(), 0);
            from = r.shown.Count();
        }
        link.SpeedButtonVideoToStaClick();
        ASSERT_TRUE(PumpUntil([&] { return r.shown.Last() == 0 && link.Paused() && !link.VideoMoving(); }))
            << "shown " << ::testing::PrintToString(r.shown.Since(from));
        ASSERT_TRUE(r.Looked());
        ASSERT_TRUE(r.Looked());
        EXPECT_EQ(r.shown.Last(), 0) << "shown " << ::testing::PrintToString(r.shown.Since(from));
        if (!c.atOnce) {
            EXPECT_EQ(r.shown.Since(from), std::vector<int>{0});
        }
        EXPECT_TRUE(link.Paused());
        link.Stop(true);
    }
}

// A click between two pictures of a Matroska clip, whose time stamps are
// kept in milliseconds (at 30 a second the pictures lie 33 or 34 ms
// apart): the picture shown is the one nearest by the clip's own times,
// just before and just after the half-way point between them, whether the
// gap is shorter or longer than the nominal 33.3 ms.
TEST(VideoLinkPlayer, AClickShowsThePictureNearestByTheClipsOwnTimes) {
    ASSERT_TRUE(LoadSystemCodecs());
    video::FFLogger().SetLogLevel(video::TLogLevel::llError);
    QTemporaryDir dir;
    std::vector<int64_t> times;
    const QString err = MakeLinkClip(dir.path(), "v.mkv", 3, 48000, 30, &times);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    ASSERT_GE(times.size(), 80u);
    SyncedRig r(dir.path(), 5);
    Session& s = r.s();
    VideoLink& link = r.link();
    ASSERT_TRUE(r.Open(dir.filePath("v.mkv")));
    ASSERT_TRUE(r.SyncFirstPictureAt(0));
    int shorter = -1, longer = -1;  // pictures followed by a gap of 33 and 34 ms
    for (int n = 40; n + 1 < int(times.size()) && (shorter < 0 || longer < 0); ++n) {
        const int64_t gap = times[n + 1] - times[n];
        if (gap < 33'333 && shorter < 0) shorter = n;
        if (gap > 33'334 && longer < 0) longer = n;
    }
    ASSERT_GE(shorter, 0);
    ASSERT_GE(longer, 0);
    for (int n : {shorter, longer}) {
        const int64_t half = (times[n] + times[n + 1]) / 2 - times[0];
        for (int64_t off : {-100, 100}) {
            const long double t = (half + off) / 1e6L;
            SCOPED_TRACE("picture " + std::to_string(n) + " at " + std::to_string(times[n] - times[0]) +
                         " us, the next at " + std::to_string(times[n + 1] - times[0]) + ", play time " +
                         std::to_string(double(t)));
            // From elsewhere: the click's seek shows its picture.
            s.comparison.PlayTm = 0.5L;
            link.VideoSeekToPlayTime();
            ASSERT_TRUE(r.Settled());
            s.comparison.PlayTm = t;
            link.VideoSeekToPlayTime();
            ASSERT_TRUE(r.Settled());
            EXPECT_EQ(r.shown.Last(), off < 0 ? n : n + 1);
            EXPECT_EQ(r.shown.Last(), LinkClipFrameAt(times, t, 0));
        }
    }
    link.Stop(true);
}
