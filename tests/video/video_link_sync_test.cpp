#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include "common/datetime.h"
#include <QImage>
#include <QPainter>
#include "video/video_link.h"
#include "video/video_page.h"
#include "support/pump_until.h"
#include "video_link_fakes.h"
#include "views/view_fixture.h"

using namespace vel;
using namespace vel::test;

namespace {

// The play clock and the real link over a scripted player.
struct VideoLinkSync : ::testing::Test {
    Session s;
    CallLog log;
    LabelPanes panes{log, s};
    GraphRefresh graphs{&panes};
    FakePrompts prompts;
    FakeClock clock;
    FakePlayer* player = new FakePlayer;
    VideoLink link{s, prompts, std::unique_ptr<VideoPlayer>(player)};
    PlayClock play{s, graphs, link, prompts, &clock};
    int drawn = 0;
    QTemporaryDir dir;

    VideoLinkSync() {
        link.drawCurSec = [this] {
            ++drawn;
            play.DrawCurSec();
        };
        link.playClick = [this] { play.SpeedButtonPlayClick(); };
        s.graphView.Page = InnerPage::Video;
    }
    ~VideoLinkSync() override { play.Stop(); }
    void Show(double seconds, double startShift = 0) {
        TLapDtRec lap = StraightLap("0000", seconds);
        for (auto& e : lap.Elm) e.DtTm += startShift / 86400.0;
        s.loadedLaps.LapDt = {lap};
        s.loadedLaps.LapDtNum = 1;
        SetDispSlot(s.loadedLaps, s.comparison, 0, 0);
    }
    double LapStart() const { return s.loadedLaps.LapDt[0].Elm[0].DtTm; }
    // A video open, its own first seek and key-step measure done (the step
    // measured at 1 s, or 330 ms when the first seek's picture is early),
    // paused at pts and synchronised at play time t.
    void OpenAndSync(long double t, int64_t pts, int64_t firstSeeksPicture = 900'000) {
        const QString video = dir.filePath("v.mp4");
        QFile f(video);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        prompts.openResults.push_back({video});
        player->calls.clear();
        link.SpeedButtonOpenVideoClick();
        ASSERT_EQ(link.VideoDuration(), player->duration);
        player->Picture(0);  // the first picture: the first seek follows
        ASSERT_TRUE(PumpUntil([&] { return player->calls.contains("Seek 66000 0"); }));
        player->Picture(firstSeeksPicture);  // its picture
        ASSERT_TRUE(PumpUntil([&] { return !link.Opening(); }));
        ASSERT_EQ(link.state().VideoKeyStep, firstSeeksPicture < 230'000 ? 330'000 : 1'000'000);
        player->Picture(pts);
        s.comparison.PlayTm = t;
        link.SpeedButtonSetStaClick();
        ASSERT_TRUE(link.VideoSynced());
    }
};

} // namespace

TEST_F(VideoLinkSync, SyncAtAPausedPictureTiesPlayTimeToVideoTime) {
    Show(60);
    OpenAndSync(12.5L, 20'000'000);
    EXPECT_EQ(link.VideoOfsPts(), 7'500'000);
    EXPECT_EQ(link.VideoEndPts(), 67'500'000);
    const auto& st = link.state();
    EXPECT_NEAR(st.VideoStaDtTm, LapStart() - 7.5 / 86400.0, 1e-9);
    // Every play time maps back to the picture it was tied to.
    EXPECT_EQ(VideoPtsOf(st, 12.5L), 20'000'000);
    EXPECT_TRUE(link.VideoInRange());
    // Free again by the same button; the offsets stay.
    link.SpeedButtonSetStaClick();
    EXPECT_FALSE(link.VideoSynced());
    EXPECT_EQ(link.VideoOfsPts(), 7'500'000);
}

TEST_F(VideoLinkSync, SyncIsRefusedPastTheLapOrWhilePlayingAndEndIsCappedByTheVideo) {
    Show(60);
    player->duration = 30'000'000;
    prompts.openResults.push_back({dir.filePath("none.mp4")});
    link.SpeedButtonOpenVideoClick();
    player->pts = 1'000'000;
    s.comparison.PlayTm = 60.001L;   // beyond the last sample by a millisecond
    link.SpeedButtonSetStaClick();
    EXPECT_FALSE(link.VideoSynced());
    player->paused = false;
    s.comparison.PlayTm = 5;
    link.SpeedButtonSetStaClick();
    EXPECT_FALSE(link.VideoSynced());
    player->paused = true;
    link.SpeedButtonSetStaClick();
    ASSERT_TRUE(link.VideoSynced());
    EXPECT_EQ(link.VideoOfsPts(), -4'000'000);
    EXPECT_EQ(link.VideoEndPts(), 30'000'000);   // the lap outlasts the video
}

TEST_F(VideoLinkSync, NewReferenceLapMovesTheRangeByItsStart) {
    Show(60);
    OpenAndSync(10, 30'000'000);
    ASSERT_EQ(link.VideoOfsPts(), 20'000'000);
    Show(40, 15.25);   // a lap that started 15.25 s later
    link.CalVideoRange();
    EXPECT_EQ(link.VideoOfsPts(), 35'250'000);   // later in the video
    EXPECT_EQ(link.VideoEndPts(), 75'250'000);
}

TEST_F(VideoLinkSync, TickTakesPlayTimeFromTheVideoOnlyWhileItCoversIt) {
    Show(60);
    OpenAndSync(10, 30'000'000);   // ofs 20 s, end 80 s
    s.comparison.PlayTm = 5;
    play.SpeedButtonPlayClick();   // follows: seeks and resumes at x1
    EXPECT_TRUE(player->calls.contains("Resume"));
    EXPECT_FALSE(player->paused);
    player->pts = 27'250'000;
    clock.Advance(0.066);
    play.Timer1Timer();
    EXPECT_NEAR(double(s.comparison.PlayTm), 7.25, 1e-9);
    // Before the video's range the clock drives.
    player->pts = 10'000'000;
    clock.Advance(0.5);
    play.Timer1Timer();
    EXPECT_NEAR(double(s.comparison.PlayTm), 7.75, 1e-9);
    // On another page the video does not drive either.
    s.graphView.Page = InnerPage::Course;
    player->pts = 40'000'000;
    clock.Advance(0.5);
    play.Timer1Timer();
    EXPECT_NEAR(double(s.comparison.PlayTm), 8.25, 1e-9);
    // Between pictures the play time runs on to the end of the picture
    // shown, never past the video's end.
    s.graphView.Page = InnerPage::Video;
    Show(90);  // a lap longer than the video: its end at play time 80 s
    link.CalVideoRange();
    const struct {
        int64_t pts;
        long double playTm;
    } cases[] = {{70'000'000, 50.0L + 0.033333L}, {99'990'000, 80.0L}};
    for (const auto& c : cases) {
        player->pts = c.pts;
        s.comparison.PlayTm = (c.pts - 20'000'000) / 1e6L;
        clock.Advance(0.066);
        play.Timer1Timer();
        EXPECT_NEAR(double(s.comparison.PlayTm), double(c.playTm), 1e-9) << c.pts;
    }
}

TEST_F(VideoLinkSync, FrameStepsMoveTheVideoInsideItsRangeAndTheCursorOutside) {
    Show(60);
    OpenAndSync(10, 30'000'000);   // ofs 20 s
    player->calls.clear();
    player->pts = 30'000'000;
    play.SpeedButtonFWDClick();
    EXPECT_EQ(player->calls, QStringList{"Step"});
    EXPECT_TRUE(link.state().VideoSeekPending);
    // The picture arrives; the link's timer brings the cursor after it.
    player->pts = 30'040'000;
    link.TimerVideoTimer();
    EXPECT_NEAR(double(s.comparison.PlayTm), 10.04, 1e-9);
    EXPECT_EQ(drawn, 1);
    // Back by the key step (1 s until measured).
    player->calls.clear();
    play.SpeedButtonBWDClick();
    EXPECT_EQ(player->calls, QStringList{"Seek 29040000 0"});
    // Outside the video (an unsynced one): the cursor moves, the video not.
    link.SpeedButtonSetStaClick();
    player->calls.clear();
    s.comparison.PlayTm = 10;
    play.SpeedButtonFWDClick();
    EXPECT_TRUE(player->calls.isEmpty());
    EXPECT_NEAR(double(s.comparison.PlayTm), 10.1, 1e-9);
}

TEST_F(VideoLinkSync, OutOfRangePausesAPlayingVideo) {
    Show(60);
    OpenAndSync(0, 0);   // ofs 0
    player->state = TPlayState::psPlay;
    player->paused = false;
    s.graphView.Page = InnerPage::Course;
    EXPECT_FALSE(link.VideoInRange());
    EXPECT_TRUE(player->calls.contains("Pause"));
}

TEST_F(VideoLinkSync, BarClicksSeekWithinTheTrackOnlyInFreeMode) {
    Show(60);
    prompts.openResults.push_back({dir.filePath("x.mp4")});
    link.SpeedButtonOpenVideoClick();
    struct Case {
        bool left;
        int x, width;
        QString call;   // empty: no seek
    } cases[] = {
        {true, 4, 108, "Seek 0 0"},          {true, 104, 108, "Seek 100000000 0"},
        {true, 54, 108, "Seek 50000000 0"}, {true, 3, 108, ""},
        {true, 105, 108, ""},               {false, 54, 108, ""},
        {true, 4, 8, ""},                   {true, 4, 0, ""},   // no track: no division by 0
    };
    for (const Case& c : cases) {
        player->calls.clear();
        link.PaintBoxVideoBarMouseDown(c.left, c.x, c.width);
        EXPECT_EQ(player->calls, c.call.isEmpty() ? QStringList{} : QStringList{c.call}) << c.x << " " << c.width;
    }
}

TEST_F(VideoLinkSync, KeyFrameStepBelowTheStepSeeksToZeroWithAnyFrame) {
    Show(60);
    prompts.openResults.push_back({dir.filePath("x.mp4")});
    link.SpeedButtonOpenVideoClick();
    player->pts = 400'000;
    player->calls.clear();
    link.SpeedButtonPTSbClick();
    EXPECT_EQ(player->calls, QStringList{"Seek 0 4"});
}

TEST_F(VideoLinkSync, AVideoAtItsEndIsNotResumedUntilMoved) {
    Show(60);
    OpenAndSync(0, 0);
    s.comparison.PlayTm = 5;
    play.SpeedButtonPlayClick();
    player->calls.clear();
    link.FFPlayerState(TPlayState::psEnd);
    EXPECT_EQ(player->calls, QStringList{"Pause"});
    // The check timer would resume it and the picture would hold the cursor.
    link.TimerVideoChkTimer();
    EXPECT_FALSE(player->calls.contains("Resume"));
    // Moved again (a jump back), it follows the clock as before.
    link.Seek(0, vel::sfAny, false);
    link.TimerVideoChkTimer();
    EXPECT_TRUE(player->calls.contains("Resume"));
}

// A video that starts 3 s into the lap and ends 1 s before its end: while
// the clock runs outside it, the video waits on its nearest picture, also
// through the check timer; the tick that reaches its start stops the cursor
// at the first picture's time and lets the video play on from there.
TEST_F(VideoLinkSync, AVideoInsideTheLapWaitsAtItsEdgesForTheClock) {
    Show(10);
    player->duration = 6'000'000;
    OpenAndSync(3, 0);
    ASSERT_EQ(link.VideoOfsPts(), -3'000'000);
    player->pts = 2'000'000;  // left elsewhere
    s.comparison.PlayTm = 0;
    player->calls.clear();
    play.SpeedButtonPlayClick();
    EXPECT_EQ(player->calls, QStringList{"Seek 0 4"}) << player->calls.join(", ").toStdString();
    player->pts = 0;
    clock.Advance(2.9);
    play.Timer1Timer();
    link.TimerVideoChkTimer();
    EXPECT_EQ(player->calls, QStringList{"Seek 0 4"}) << "before the video nothing else: " << player->calls.join(", ").toStdString();
    clock.Advance(0.2);
    play.Timer1Timer();
    EXPECT_EQ(s.comparison.PlayTm, 3.0L);
    EXPECT_EQ(player->calls, (QStringList{"Seek 0 4", "Resume"})) << player->calls.join(", ").toStdString();
    play.SpeedButtonPlayClick();

    // Played from after its end: its last picture waits.
    player->pts = 2'000'000;
    s.comparison.PlayTm = 9.5L;
    player->calls.clear();
    play.SpeedButtonPlayClick();
    link.TimerVideoChkTimer();
    EXPECT_EQ(player->calls, QStringList{"Seek 6000000 4"}) << player->calls.join(", ").toStdString();
}

// Forward steps in synced mode, one picture each, stop at the stop point
// (the lap's end) and at the video's last picture, which is shown: asked for
// before the earlier steps' pictures have come, each goes on from the
// picture the one before showed. Past the last picture the cursor moves on
// by the step's own time, whether the player reported the end (a video
// without sound) or, paused with its sound still queued, only ended the step
// with no picture.
TEST_F(VideoLinkSync, StepsStopAtTheStopPointAndAtTheLastPicture) {
    const auto picture = [](int n) { return (int64_t(n) * 1'000'000 + 15) / 30; };  // 30 a second
    Show(5);
    player->duration = 6'200'000;  // pictures 0..179, the sound a fifth of a second longer
    OpenAndSync(0, 0);
    ASSERT_EQ(link.VideoEndPts(), 5'000'000);  // picture 150
    player->pts = picture(148);
    s.comparison.PlayTm = 148 / 30.0L;
    player->calls.clear();
    for (int i = 0; i < 4; ++i) {
        play.SpeedButtonFWDClick();
        player->movePending = true;  // its picture is still to come
    }
    // The pictures come one by one.
    for (int n : {149, 150}) {
        player->pts = picture(n);
        player->movePending = false;
        link.FFPlayerPosition(player->pts);
    }
    EXPECT_EQ(player->calls, (QStringList{"Step", "Step"}));
    link.TimerVideoTimer();
    EXPECT_FALSE(link.state().VideoSeekPending);
    EXPECT_EQ(s.comparison.PlayTm, s.comparison.DispLapSec);

    // A lap longer than the video: F from picture 178 shows 179 and the
    // cursor takes its time; from there, the video's last picture, F moves
    // the cursor on by its own step, every time (the first F asks for a
    // step unless the end was reported; it ends with no picture).
    for (bool endReported : {true, false}) {
        SCOPED_TRACE(endReported ? "the end reported" : "the step ended with no picture");
        Show(10);
        link.CalVideoRange();
        ASSERT_EQ(link.VideoEndPts(), 6'200'000);
        link.Seek(picture(178), 0, false);  // a click
        player->pts = picture(178);
        s.comparison.PlayTm = 178 / 30.0L;
        player->calls.clear();
        play.SpeedButtonFWDClick();
        EXPECT_EQ(player->calls, QStringList{"Step"}) << "F from picture 178";
        player->pts = picture(179);
        link.FFPlayerPosition(player->pts);
        if (endReported) link.FFPlayerState(TPlayState::psEnd);
        link.TimerVideoTimer();
        EXPECT_NEAR(double(s.comparison.PlayTm), 179 / 30.0, 1e-6);
        player->calls.clear();
        play.SpeedButtonFWDClick();
        EXPECT_EQ(player->calls.contains("Step"), !endReported) << player->calls.join(", ").toStdString();
        if (!endReported) {
            ASSERT_TRUE(link.TimerVideo->isActive()) << "the step's wait";
            link.TimerVideoTimer();  // over with no picture
        }
        EXPECT_FALSE(link.state().VideoSeekPending);
        EXPECT_NEAR(double(s.comparison.PlayTm), 179 / 30.0 + 0.1, 1e-6);
        player->calls.clear();
        const int drawnBefore = drawn;
        play.SpeedButtonFWDClick();
        EXPECT_FALSE(player->calls.contains("Step")) << "F after the step that found no picture";
        EXPECT_NEAR(double(s.comparison.PlayTm), 179 / 30.0 + 0.2, 1e-6);
        EXPECT_EQ(drawn, drawnBefore + 1);
    }
}

// A step whose state and position are raised from inside the step call:
// the link already waits for the step's picture when they come (its wait
// runs when the position has been handled), and the cursor takes the time
// of that picture.
TEST_F(VideoLinkSync, CursorFollowsAStepWhoseEventsComeInsideTheCall) {
    Show(60);
    OpenAndSync(10, 30'000'000);  // ofs 20 s
    player->stepsAtOnce = true;
    bool waitingAtThePosition = false;
    const auto linkPosition = player->onPosition;
    player->onPosition = [&](int64_t p) {
        linkPosition(p);
        waitingAtThePosition = link.state().VideoSeekPending && link.TimerVideo->isActive();
    };
    play.SpeedButtonFWDClick();
    ASSERT_EQ(player->pts, 30'033'333);
    EXPECT_TRUE(waitingAtThePosition);
    EXPECT_TRUE(PumpUntil([&] { return !link.state().VideoSeekPending; }));
    EXPECT_NEAR(double(s.comparison.PlayTm), 10.033333, 1e-9);
}

// A wait for a step's picture that never came is not carried over to the
// next video: its first step's picture is waited for as long.
TEST_F(VideoLinkSync, TheWaitForAStepsPictureStartsAfreshWithEachVideo) {
    Show(60);
    OpenAndSync(10, 30'000'000);
    link.VideoStepFwd(s.comparison.PlayTm);
    player->movePending = true;  // the picture never comes
    for (int i = 0; i < 50; ++i) link.TimerVideoTimer();
    ASSERT_TRUE(link.state().VideoSeekPending);
    link.SpeedButtonClrVideoClick();
    player->movePending = false;
    OpenAndSync(10, 30'000'000);
    link.VideoStepFwd(s.comparison.PlayTm);
    player->movePending = true;
    for (int i = 0; i < 50; ++i) link.TimerVideoTimer();
    EXPECT_TRUE(link.state().VideoSeekPending) << "still waiting for the picture";
}

// The bar's fill for any duration, also below 0.1 s, stays in its frame.
TEST(VideoBar, FillCoversThePlayedPartForAnyDuration) {
    struct Case {
        int64_t cur, dur;
        int filledTo;   // last red column inside the frame's sides, -1 none
    } cases[] = {
        {0, 0, -1}, {50'000'000, 100'000'000, 53}, {100'000'000, 100'000'000, 102},
        {40'000, 80'000, 53}, {-1, 80'000, -1}, {900'000, 80'000, 102},
    };
    for (const Case& c : cases) {
        QImage img(108, 20, QImage::Format_RGB32);
        QPainter p(&img);
        DrawVideoBar(p, img.size(), c.cur, c.dur);
        p.end();
        int last = -1;
        for (int x = 5; x < 103; ++x)
            if (img.pixel(x, 10) == qRgb(255, 0, 0)) last = x;
        EXPECT_EQ(last, c.filledTo) << c.cur << " / " << c.dur;
    }
}

// The edges of the link's rules, each on both sides.
TEST_F(VideoLinkSync, SyncIsTakenUpToTheLapsLastSampleToTheMillisecond) {
    const struct {
        long double playTm;
        bool synced;
    } cases[] = {{60.0L, true}, {60.0004L, true}, {60.0006L, false}};
    for (const auto& c : cases) {
        Show(60);
        player->duration = 100'000'000;
        prompts.openResults.push_back({dir.filePath("none.mp4")});
        link.SpeedButtonOpenVideoClick();
        link.ClrVideoSync();
        player->pts = 1'000'000;
        s.comparison.PlayTm = c.playTm;
        link.SpeedButtonSetStaClick();
        EXPECT_EQ(link.VideoSynced(), c.synced) << double(c.playTm);
    }
}

TEST_F(VideoLinkSync, InRangeUpToTheVideosFirstAndLastMicrosecond) {
    Show(60);
    player->duration = 30'000'000;
    OpenAndSync(10, 15'000'000);  // ofs 5 s: play time 25 s is the video's end
    ASSERT_EQ(link.VideoOfsPts(), 5'000'000);
    const struct {
        long double playTm;
        bool inRange;
    } cases[] = {{25.0L, true}, {25.00001L, false}, {-5.0L, true}, {-5.00001L, false}, {0, true}};
    for (const auto& c : cases) {
        player->state = TPlayState::psPlay;
        player->paused = false;
        player->calls.clear();
        s.comparison.PlayTm = c.playTm;
        EXPECT_EQ(link.VideoInRange(), c.inRange) << double(c.playTm);
        // Out of range a playing video is paused.
        EXPECT_EQ(player->calls.contains("Pause"), !c.inRange) << double(c.playTm);
    }
}

TEST_F(VideoLinkSync, KeyStepIsMeasuredAfterTheFirstSeekAndNeverBelow330ms) {
    const struct {
        int64_t pts;  // where the first seek landed
        int64_t step;
    } cases[] = {{66'000, 330'000}, {229'999, 330'000}, {240'000, 330'000}, {299'999, 330'000},
                 {300'000, 400'000}, {1'000'000, 1'100'000}};
    Show(60);
    for (const auto& c : cases) {
        prompts.openResults.push_back({dir.filePath("x.mp4")});
        link.SpeedButtonOpenVideoClick();
        ASSERT_EQ(link.state().VideoKeyStep, 1'000'000);
        player->calls.clear();
        player->Picture(0);  // the first picture: the first seek follows
        ASSERT_TRUE(PumpUntil([&] { return player->calls.contains("Seek 66000 0"); }));
        player->pts = c.pts;
        link.FFPlayerPosition(c.pts);  // its picture: the step is measured
        EXPECT_TRUE(PumpUntil([&] { return link.state().VideoKeyStep != 1'000'000; }));
        EXPECT_EQ(link.state().VideoKeyStep, c.step) << c.pts;
    }
}

// A video played or moved after the open, before the first seek's picture
// was reported, keeps the default key step: measured from wherever it then
// stopped, the step would be that far (a pause at 34 s made it 34 s).
TEST_F(VideoLinkSync, KeyStepIsNotMeasuredFromAVideoMovedBeforeTheFirstSeeksPicture) {
    enum When { BeforeFirstReport, BeforeFirstSeeksPicture };
    const struct {
        const char* what;
        When when;
        std::function<void()> move;
    } cases[] = {
        {"played and paused", BeforeFirstReport, [&] {
             link.SpeedButtonPauseVideoClick();
             player->Picture(0);  // the open's picture, reported while playing
             link.SpeedButtonPauseVideoClick();
         }},
        {"played and paused", BeforeFirstSeeksPicture, [&] {
             link.SpeedButtonPauseVideoClick();
             link.SpeedButtonPauseVideoClick();
         }},
        {"bar click", BeforeFirstSeeksPicture, [&] { link.PaintBoxVideoBarMouseDown(true, 4 + 34, 108); }},
        {"step", BeforeFirstReport, [&] { link.SpeedButtonStepVideoClick(); }},
        {"to start", BeforeFirstSeeksPicture, [&] { link.SpeedButtonVideoToStaClick(); }},
    };
    // Every timer of the link that falls due within ms has fired: timers
    // fire in the order they fall due, so one of ms started now comes after.
    const auto pump = [](int ms) {
        QObject context;
        bool due = false;
        QTimer::singleShot(ms, Qt::PreciseTimer, &context, [&] { due = true; });
        ASSERT_TRUE(PumpUntil([&] { return due; }));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.when == BeforeFirstReport ? " before the first report"
                                                                         : " before the first seek's picture"));
        prompts.openResults.push_back({dir.filePath("x.mp4")});
        link.SpeedButtonOpenVideoClick();
        player->pts = 0;
        player->calls.clear();
        if (c.when == BeforeFirstReport) c.move();
        player->Picture(0);
        if (c.when == BeforeFirstSeeksPicture) {
            // The first seek, on its timer.
            ASSERT_TRUE(PumpUntil([&] { return player->calls.contains("Seek 66000 0"); }))
                << player->calls.join(", ").toStdString();
            c.move();
        } else {
            pump(200);  // the first seek, when it is due
        }
        // Stopped at 34 s; every later report and seek is answered there.
        pump(100);
        player->Pause();
        player->pts = 34'000'000;
        link.FFPlayerPosition(player->pts);
        pump(200);
        player->pts = 34'066'000;
        link.FFPlayerPosition(player->pts);
        pump(400);
        EXPECT_EQ(link.state().VideoKeyStep, 1'000'000) << player->calls.join(", ").toStdString();
    }
}

TEST_F(VideoLinkSync, FollowingTheClockReseeksOnlyWhenTheVideoIsOffByMoreThanATenth) {
    const struct {
        int64_t pts;
        bool seeks;
    } cases[] = {{25'099'000, false}, {25'101'000, true}, {24'901'000, false}, {24'899'000, true}};
    for (const auto& c : cases) {
        Show(60);
        link.ClrVideoSync();
        OpenAndSync(10, 30'000'000);  // ofs 20 s
        s.comparison.PlayTm = 5;
        player->pts = c.pts;
        player->calls.clear();
        play.SpeedButtonPlayClick();
        EXPECT_EQ(player->calls.contains("Seek 25000000 0"), c.seeks) << c.pts << ": " << player->calls.join(", ").toStdString();
        play.SpeedButtonPlayClick();
    }
}

// B goes back by the key step, from the picture shown when it is the play
// time's, else from the play time (the picture may still be where an
// earlier move left it); the range's start at most.
TEST_F(VideoLinkSync, StepBackSeeksToTheRangesStartOnceTheKeyStepPassesIt) {
    Show(60);
    OpenAndSync(10, 30'000'000);  // ofs 20 s, key step 1 s
    const struct {
        long double from;  // the play time the press found
        int64_t pts;       // the picture shown
        QString call;
    } cases[] = {{1.0L, 21'000'000, "Seek 20000000 0"},
                 {0.999999L, 20'999'999, "Seek 20000000 4"},
                 {0, 20'000'000, "Seek 20000000 4"},
                 {2.5L, 21'000'000, "Seek 21500000 0"},
                 {2.5L, 22'500'010, "Seek 21500010 0"}};
    for (const auto& c : cases) {
        player->pts = c.pts;
        s.comparison.PlayTm = c.from;
        player->calls.clear();
        link.VideoStepBack(c.from);
        EXPECT_EQ(player->calls, QStringList{c.call}) << double(c.from) << " " << c.pts;
        EXPECT_LE(s.comparison.PlayTm, c.from) << "the cursor never goes forward on B";
    }
}

// A click whose seek the player did not take (one before it still to be
// carried out): no wait sets the cursor from the picture that comes, the
// cursor shows the click's time, and once the player is free the check
// timer asks for the play time's picture again, once.
TEST_F(VideoLinkSync, ASeekThePlayerDidNotTakeStartsNoWaitAndIsAskedAgain) {
    Show(60);
    OpenAndSync(10, 30'000'000);  // ofs 20 s
    player->calls.clear();
    player->seekBusy = true;
    s.comparison.PlayTm = 12;
    const int drawnBefore = drawn;
    link.VideoSeekToPlayTime();
    EXPECT_EQ(player->calls, QStringList{"Seek 32000000 0 (not taken)"});
    EXPECT_FALSE(link.state().VideoSeekPending);
    EXPECT_EQ(drawn, drawnBefore + 1) << "the cursor shown at the click";
    player->seekBusy = false;
    player->calls.clear();
    link.TimerVideoChkTimer();
    EXPECT_EQ(player->calls, QStringList{"Seek 32000000 4"});
    player->Picture(32'000'000);
    link.TimerVideoChkTimer();
    EXPECT_EQ(player->calls, QStringList{"Seek 32000000 4"});
    EXPECT_EQ(s.comparison.PlayTm, 12);
}

// The clock stopped over a video that was paused already (at its end while
// the lap went on): nothing waits for a pause that will not be reported,
// and the cursor stays where the clock stopped.
TEST_F(VideoLinkSync, StoppingTheClockOverAPausedVideoLeavesTheCursorWhereItStopped) {
    Show(60);
    OpenAndSync(10, 30'000'000);  // ofs 20 s
    s.comparison.PlayTm = 10;
    play.SpeedButtonPlayClick();
    ASSERT_FALSE(player->paused);
    player->Pause();
    s.comparison.PlayTm = 11.5L;
    player->calls.clear();
    play.SpeedButtonPlayClick();
    EXPECT_FALSE(link.state().VideoSeekPending);
    EXPECT_FALSE(link.TimerVideo->isActive());
    EXPECT_EQ(s.comparison.PlayTm, 11.5L);
}

// A click's picture, then F: the video moved on from where the click's seek
// went. The cursor put back at the click's time on another page shows that
// time's picture again once the page is shown.
TEST_F(VideoLinkSync, APlayTimeTheVideoWasMovedAwayFromIsShownAgain) {
    Show(60);
    OpenAndSync(10, 30'000'000);  // ofs 20 s
    s.comparison.PlayTm = 12;
    link.VideoSeekToPlayTime();
    player->Picture(32'000'000);
    ASSERT_TRUE(PumpUntil([&] { return !link.state().VideoSeekPending; }));
    play.SpeedButtonFWDClick();
    ASSERT_TRUE(player->calls.endsWith("Step"));
    player->Picture(32'033'333);
    ASSERT_TRUE(PumpUntil([&] { return !link.state().VideoSeekPending; }));
    ASSERT_NEAR(double(s.comparison.PlayTm), 12.033333, 1e-9);
    s.graphView.Page = InnerPage::Course;
    s.comparison.PlayTm = 12;
    s.graphView.Page = InnerPage::Video;
    player->calls.clear();
    link.TimerVideoChkTimer();
    EXPECT_EQ(player->calls, QStringList{"Seek 32000000 4"});
}

// The cursor outside the video, whose edge picture lies a little inside its
// time range (sound before the first picture or after the last): the check
// timer asks once for that picture, not every round.
TEST_F(VideoLinkSync, TheCheckTimerAsksOnceForTheEdgePictureOfAPlayTimeOutsideTheVideo) {
    const struct {
        const char* what;
        long double playTm;
        int64_t target;   // the video time asked for
        int64_t picture;  // the picture it shows
    } cases[] = {
        {"before the video", 2, 0, 46'000},
        {"after the video", 40, 6'200'000, 6'166'667},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Show(60);
        player->duration = 6'200'000;
        link.ClrVideoSync();
        OpenAndSync(10, 5'000'000);  // ofs -5 s
        s.comparison.PlayTm = c.playTm;
        player->calls.clear();
        for (int round = 0; round < 20; ++round) {
            link.TimerVideoChkTimer();
            if (round == 0) player->Picture(c.picture);
        }
        EXPECT_EQ(player->calls, QStringList{QString("Seek %1 4").arg(c.target)});
    }
}

// "To start" pressed while a reloaded video's own first seek and key-step
// measure are under way leaves them alone: the key step is measured from
// the first seek's picture, and then the video is brought to the play time.
TEST_F(VideoLinkSync, TheClocksSeekWaitsForTheReopenedVideosOwnMoves) {
    for (bool beforeFirstPicture : {true, false}) {
        SCOPED_TRACE(beforeFirstPicture ? "before the first picture" : "before the first seek's picture");
        Show(60);
        link.ClrVideoSync();
        OpenAndSync(10, 30'000'000);  // ofs 20 s
        s.comparison.PlayTm = 5;
        player->calls.clear();
        link.SpeedButtonVideoReloadClick();
        if (beforeFirstPicture) play.SpeedButtonToStartClick();
        player->Picture(0);
        ASSERT_TRUE(PumpUntil([&] { return player->calls.contains("Seek 66000 0"); }));
        if (!beforeFirstPicture) play.SpeedButtonToStartClick();
        ASSERT_EQ(s.comparison.PlayTm, 0);
        player->Picture(300'000);
        ASSERT_TRUE(PumpUntil([&] { return !link.Opening(); }));
        EXPECT_EQ(link.state().VideoKeyStep, 400'000) << player->calls.join(", ").toStdString();
        link.TimerVideoChkTimer();
        EXPECT_EQ(player->calls.filter("Seek"), (QStringList{"Seek 66000 0", "Seek 20000000 4"}));
    }
}

// Free mode: a video opened while another plays stands paused on its first
// picture, and the pause button's glyph shows it paused; the next press
// plays it.
TEST_F(VideoLinkSync, TheGlyphShowsAVideoOpenedWhileAnotherPlaysAsPaused) {
    std::vector<bool> glyphs;  // playing
    link.setPauseGlyph = [&](bool playing) { glyphs.push_back(playing); };
    Show(60);
    prompts.openResults.push_back({dir.filePath("a.mp4")});
    link.SpeedButtonOpenVideoClick();
    player->Picture(0);
    link.SpeedButtonPauseVideoClick();
    ASSERT_TRUE(PumpUntil([&] { return !glyphs.empty() && glyphs.back(); }));
    prompts.openResults.push_back({dir.filePath("b.mp4")});
    link.SpeedButtonOpenVideoClick();
    player->Picture(0);
    ASSERT_TRUE(player->paused);
    EXPECT_FALSE(glyphs.back()) << "the glyph after the open";
    link.SpeedButtonPauseVideoClick();
    ASSERT_TRUE(PumpUntil([&] { return !player->paused && glyphs.back(); }));
}

// Three presses of F at once from the picture before the last, on a lap
// longer than the video, with sound after the last picture (no end is
// reported): the video timer sees the last picture and steps on before the
// player's report of that picture comes. The step found no picture, so the
// late report asks for no step again, and each press past the last picture
// moves the cursor on by its own step.
TEST_F(VideoLinkSync, ALateReportOfTheLastPictureStepsNoFurther) {
    const auto picture = [](int n) { return (int64_t(n) * 1'000'000 + 15) / 30; };
    Show(10);
    player->duration = 6'200'000;  // pictures 0..179
    OpenAndSync(0, 0);
    player->pts = picture(178);
    s.comparison.PlayTm = 178 / 30.0L;
    player->calls.clear();
    for (int i = 0; i < 3; ++i) {
        play.SpeedButtonFWDClick();
        player->movePending = true;
    }
    player->pts = picture(179);
    player->movePending = false;
    link.TimerVideoTimer();  // before the report: the next step goes on from 179
    EXPECT_EQ(player->calls.count("Step"), 2);
    link.FFPlayerPosition(picture(179));  // the report, after that step found no picture
    EXPECT_EQ(player->calls.count("Step"), 2) << "a step again from the last picture";
    link.TimerVideoTimer();
    EXPECT_FALSE(link.state().VideoSeekPending);
    EXPECT_NEAR(double(s.comparison.PlayTm), 179 / 30.0 + 0.2, 1e-6);
}

// A move whose picture comes later than the wait's bound (a long-GOP file
// on a slow disk or share): the wait ends with the cursor where the move
// put it, every press counted, and the picture is taken when it comes: a
// seek's is the video's picture of that play time, a step's is brought on
// to the play time.
TEST_F(VideoLinkSync, APictureLaterThanTheWaitsBoundLeavesTheCursorWhereTheMovePutIt) {
    const struct {
        const char* what;
        std::function<void()> move;
        long double cursor;  // where the move put it
        int64_t picture;     // the picture that comes at last
        QStringList then;    // what the check timer asks once it has come
    } cases[] = {
        {"a click", [&] { s.comparison.PlayTm = 12; link.VideoSeekToPlayTime(); }, 12, 32'000'000, {}},
        {"B", [&] { play.SpeedButtonBWDClick(); }, 9, 29'000'000, {}},
        {"F twice",
         [&] {
             play.SpeedButtonFWDClick();
             player->movePending = true;
             play.SpeedButtonFWDClick();
         },
         10.2L, 30'033'333, {"Seek 30200000 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player->movePending = false;
        Show(60);
        link.ClrVideoSync();
        OpenAndSync(10, 30'000'000);  // ofs 20 s, key step 1 s
        c.move();
        player->movePending = true;
        for (int look = 0; look < 200 && link.state().VideoSeekPending; ++look) link.TimerVideoTimer();
        ASSERT_FALSE(link.state().VideoSeekPending) << "the wait never ended";
        EXPECT_NEAR(double(s.comparison.PlayTm), double(c.cursor), 1e-9) << "at the wait's bound";
        player->movePending = false;
        player->Picture(c.picture);
        player->calls.clear();
        link.TimerVideoChkTimer();
        EXPECT_EQ(player->calls, c.then);
        EXPECT_NEAR(double(s.comparison.PlayTm), double(c.cursor), 1e-9) << "once the picture came";
    }
}

// A clip played with the clock from 8 s to the end of a 12 s lap, its last
// picture at 10.5 s (2 a second) or 10.8 s (5 a second, its sound on to
// 11 s): between pictures the cursor runs on with the clock up to the next
// picture's time, the last picture moves the cursor as every other does
// (also when it comes with the end between two ticks, after a late
// picture), and after the video's end the clock counts on from there. So
// the 4 s left of the lap take 4 s at x1, within a tick or two.
TEST_F(VideoLinkSync, AClipPlayedToItsEndLeavesTheLapItsOwnTime) {
    const struct {
        const char* what;
        int fps;
        bool sound;         // the end is reported when the sound ends, at 11 s
        bool lateBeforeLast;  // the picture before the last comes 0.2 s late
    } cases[] = {{"2 fps without sound", 2, false, false},
                 {"2 fps without sound, the picture before the last late", 2, false, true},
                 {"5 fps with sound", 5, true, false},
                 {"30 fps with sound", 30, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Show(12);
        link.ClrVideoSync();
        player->duration = 11'000'000;
        player->pictureDuration = 1'000'000 / c.fps;
        OpenAndSync(0, 0);  // ofs 0, the stop point at the video's end
        const int last = 11 * c.fps - 1;
        const auto pictureAt = [&](int n) { return int64_t(n) * 1'000'000 / c.fps; };
        player->pts = 8'000'000;
        s.comparison.PlayTm = 8;
        play.SpeedButtonPlayClick();
        ASSERT_FALSE(player->paused);
        const qint64 start = clock.now;
        bool ended = false;
        std::vector<long double> ticks;
        while (s.graphView.Playing && ticks.size() < 200) {
            clock.Advance(0.066);
            const double wall = (clock.now - start) / 1e9;
            // The picture due by now is shown, while the video plays.
            int n = std::min(last, int(std::floor((8 + wall) * c.fps + 1e-9)));
            if (c.lateBeforeLast && n == last - 1 && 8 + wall < pictureAt(n) / 1e6 + 0.2) --n;
            if (!player->paused && player->pts != pictureAt(n)) player->Picture(pictureAt(n));
            if (!ended && (c.sound ? 8 + wall >= 11 : n == last)) {
                ended = true;
                player->state = TPlayState::psEnd;
                link.FFPlayerState(TPlayState::psEnd);
            }
            play.Timer1Timer();
            ticks.push_back(s.comparison.PlayTm);
            if (player->pts == pictureAt(last)) {
                EXPECT_GE(s.comparison.PlayTm, pictureAt(last) / 1e6L) << "behind the last picture at " << wall << " s";
            }
        }
        ASSERT_TRUE(ended);
        EXPECT_FALSE(s.graphView.Playing);
        EXPECT_NEAR((clock.now - start) / 1e9, 4.0, 0.14) << "the lap's last 4 s";
        for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i], ticks[i - 1]) << "tick " << i;
    }
}

// A lap whose last sample lies 0.4 ms past the millisecond its time shows,
// so the clock stops a little before the lap's end in the video; the video
// (not at its end) tied so that the lap ends 25 ms into a picture, the next
// one late. Played at x1, the clock runs on within that picture and stops:
// the cursor stays at the lap's end, and play starts the lap over. Stopped
// by the user within the same picture, the cursor takes the picture's time.
TEST_F(VideoLinkSync, TheLapsEndWithinAPictureKeepsTheCursorThereAndPlayStartsOver) {
    const struct {
        const char* what;
        int fps;
        bool userStops;  // 10 ms into the picture
    } cases[] = {{"2 fps", 2, false},
                 {"5 fps", 5, false},
                 {"30 fps", 30, false},
                 {"5 fps, stopped by the user", 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        play.Stop();
        Show(12);
        TLapDtRec& lap = s.loadedLaps.LapDt[0];
        TLapElmRec& last = lap.Elm.back();
        last.Sec += 0.0004L;
        last.Tm += 0.0004 / 86400;
        last.DtTm += 0.0004 / 86400;
        lap.LapTim = last.Tm;
        SetDispSlot(s.loadedLaps, s.comparison, 0, 0);
        ASSERT_EQ(s.comparison.DispLapSec, 12);
        link.ClrVideoSync();
        player->duration = 20'000'000;
        player->pictureDuration = 1'000'000 / c.fps;
        OpenAndSync(2, 24'600);  // ofs -1.9754 s
        ASSERT_EQ(link.state().VideoEndPts, 10'025'000);
        const int64_t in = 10'000'000;  // the picture the lap ends in
        const long double inTime = (in - link.state().VideoOfsPts) / 1e6L;
        // The user's stop: from the picture's start; else from 1 s before.
        const int64_t from = c.userStops ? in : in - 980'000;
        player->pts = from;
        s.comparison.PlayTm = (from - link.state().VideoOfsPts) / 1e6L;
        play.SpeedButtonPlayClick();
        ASSERT_FALSE(player->paused);
        const qint64 start = clock.now;
        for (int tick = 0; tick < 100 && s.graphView.Playing; ++tick) {
            clock.Advance(c.userStops ? 0.010 : 0.066);
            // The picture due by now, none after the one the lap ends in.
            const int64_t video = from + (clock.now - start) / 1000;
            const int64_t due = std::min(in, video * c.fps / 1'000'000 * 1'000'000 / c.fps);
            if (player->pts != due) player->Picture(due);
            play.Timer1Timer();
            if (c.userStops) play.SpeedButtonPlayClick();
        }
        ASSERT_FALSE(s.graphView.Playing);
        ASSERT_EQ(player->pts, in) << "the clock stopped within the picture";
        EXPECT_TRUE(player->paused);
        for (int look = 0; look < 10 && link.TimerVideo->isActive(); ++look) link.TimerVideoTimer();
        link.TimerVideoChkTimer();
        const long double want = c.userStops ? inTime : s.comparison.DispLapSec;
        EXPECT_EQ(s.comparison.PlayTm, want);
        ASSERT_FALSE(panes.shown.empty());
        EXPECT_EQ(panes.shown.back(), want) << "the cursor's label";
        play.SpeedButtonPlayClick();
        EXPECT_TRUE(s.graphView.Playing);
        EXPECT_EQ(s.comparison.PlayTm, c.userStops ? inTime : 0) << "play";
    }
}

// A synced video (4 s, its first picture 1 s into a 7 s lap) that played
// to its own end, its page shown again while the clock runs and the play
// time lies before its last picture: the first check round brings it to
// the play time's picture and plays it from there, also when the player
// stays in its end state. At or past its last picture it stays.
TEST_F(VideoLinkSync, AVideoThatPlayedToItsEndIsBroughtToThePlayTimeWhenItsPageIsShown) {
    enum Away { ClickThenPlay, PlayAtTheEnd };
    const struct {
        const char* what;
        Away away;
        long double backAt;   // the play time when the page is shown again
        bool stayInEndState;  // the player stays in its end state
        bool brought;
    } cases[] = {
        {"a click away, then play", ClickThenPlay, 1.5L, false, true},
        {"play again at the lap's end", PlayAtTheEnd, 2.59L, false, true},
        {"the player in its end state", PlayAtTheEnd, 2.59L, true, true},
        {"the play time at the last picture", ClickThenPlay, 4.98L, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        play.Stop();
        Show(7);
        link.ClrVideoSync();
        player->duration = 4'000'000;
        OpenAndSync(1, 0);  // ofs -1 s
        s.comparison.PlayTm = 2.5L;
        play.SpeedButtonPlayClick();
        ASSERT_FALSE(player->paused);
        player->Picture(3'966'667);  // its last picture, and the end
        player->state = TPlayState::psEnd;
        link.FFPlayerState(TPlayState::psEnd);
        ASSERT_TRUE(player->paused);
        s.comparison.PlayTm = 6.95L;
        clock.Advance(0.1);
        play.Timer1Timer();
        ASSERT_FALSE(s.graphView.Playing) << "the clock at the lap's end";
        s.graphView.Page = InnerPage::Course;
        if (c.away == ClickThenPlay) s.comparison.PlayTm = c.backAt;
        play.SpeedButtonPlayClick();
        if (c.away == PlayAtTheEnd) {
            clock.Advance(double(c.backAt));
            play.Timer1Timer();
        }
        ASSERT_NEAR(double(s.comparison.PlayTm), double(c.backAt), 1e-9);
        if (c.stayInEndState) player->state = TPlayState::psEnd;
        s.graphView.Page = InnerPage::Video;
        player->calls.clear();
        link.TimerVideoChkTimer();
        const QStringList want = {QString("Seek %1 4").arg(VideoPtsOf(link.state(), c.backAt)), "Resume"};
        EXPECT_EQ(player->calls, c.brought ? want : QStringList{});
    }
}

// The waits a reload ends: a click whose picture is still to come, then a
// reload at once. The cursor stays at the click, and once the reopened
// video's own moves are done it is brought there.
TEST_F(VideoLinkSync, AReloadRightAfterAClickKeepsTheClicksPlayTime) {
    Show(60);
    OpenAndSync(10, 30'000'000);  // ofs 20 s
    s.comparison.PlayTm = 12;
    link.VideoSeekToPlayTime();
    link.SpeedButtonVideoReloadClick();
    player->Picture(0);
    ASSERT_TRUE(PumpUntil([&] { return player->calls.contains("Seek 66000 0"); }));
    player->Picture(300'000);
    ASSERT_TRUE(PumpUntil([&] { return !link.Opening(); }));
    EXPECT_EQ(s.comparison.PlayTm, 12);
    player->calls.clear();
    link.TimerVideoChkTimer();
    EXPECT_EQ(player->calls, QStringList{"Seek 32000000 4"});
    EXPECT_EQ(s.comparison.PlayTm, 12);
}

// A paused move whose picture is still to come (a click, F, B), then a
// reload or a clear at once: the wait that was to draw the cursor at its
// picture's time is over, and the cursor is drawn at the play time.
TEST_F(VideoLinkSync, AReloadOrAClearRightAfterAMoveDrawsTheCursorAtThePlayTime) {
    const struct {
        const char* what;
        std::function<void()> move;
    } moves[] = {
        {"a click", [&] { s.comparison.PlayTm = 20; link.VideoSeekToPlayTime(); }},
        {"F", [&] { play.SpeedButtonFWDClick(); }},
        {"B", [&] { play.SpeedButtonBWDClick(); }},
    };
    const struct {
        const char* what;
        std::function<void()> end;
    } ends[] = {
        {"reload", [&] { link.SpeedButtonVideoReloadClick(); }},
        {"clear", [&] { link.SpeedButtonClrVideoClick(); }},
    };
    for (const auto& m : moves) {
        for (const auto& e : ends) {
            SCOPED_TRACE(std::string(m.what) + ", then " + e.what);
            Show(60);
            link.ClrVideoSync();
            OpenAndSync(9, 29'000'000);  // ofs 20 s, key step 1 s
            panes.shown.clear();
            m.move();
            ASSERT_TRUE(link.state().VideoSeekPending);
            e.end();
            if (panes.shown.empty()) {
                ADD_FAILURE() << "the cursor was not drawn";
                continue;
            }
            EXPECT_EQ(panes.shown.back(), s.comparison.PlayTm);
            EXPECT_NE(s.comparison.PlayTm, 9);
        }
    }
}

// n presses of F at once from 10 s, then B (key step 330 ms): B counts
// back from the picture all n steps go to, and never moves the cursor
// forward from the play time the press found.
TEST_F(VideoLinkSync, BAfterQuickPressesOfFCountsEveryStepOnItsWay) {
    const struct {
        int presses;
        int64_t target;  // B's seek; -1: the press's own play time
    } cases[] = {{1, 30'033'333 - 330'000}, {3, 30'099'999 - 330'000}, {15, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.presses) + " presses of F");
        player->movePending = false;
        Show(60);
        link.ClrVideoSync();
        OpenAndSync(10, 30'000'000, 66'000);  // ofs 20 s, key step 330 ms
        for (int i = 0; i < c.presses; ++i) {
            play.SpeedButtonFWDClick();
            player->movePending = true;  // the pictures are still to come
        }
        const long double from = s.comparison.PlayTm;
        player->calls.clear();
        play.SpeedButtonBWDClick();
        const int64_t target = c.target >= 0 ? c.target : VideoPtsOf(link.state(), from);
        EXPECT_EQ(player->calls, QStringList{QString("Seek %1 0").arg(target)});
        EXPECT_LE(s.comparison.PlayTm, from) << "B moved the cursor forward";
    }
}

// The open's first seek whose picture comes 250 ms later: the key step is
// still measured from it.
TEST_F(VideoLinkSync, AFirstSeeksPictureThatComesLateStillMeasuresTheKeyStep) {
    Show(60);
    prompts.openResults.push_back({dir.filePath("x.mp4")});
    link.SpeedButtonOpenVideoClick();
    player->Picture(0);
    ASSERT_TRUE(PumpUntil([&] { return player->calls.contains("Seek 66000 0"); }));
    player->movePending = true;
    QElapsedTimer late;
    late.start();
    PumpUntil([&] { return late.elapsed() >= 250; });
    ASSERT_TRUE(link.Opening());
    player->movePending = false;
    player->Picture(300'000);
    ASSERT_TRUE(PumpUntil([&] { return !link.Opening(); }));
    EXPECT_EQ(link.state().VideoKeyStep, 400'000);
}

// The clock started on the video page with x4 chosen: the video plays at
// x1 only, and the clock with it.
TEST_F(VideoLinkSync, TheClockStartedOnTheVideoPageAtX4PlaysAtX1) {
    link.forceX1 = [this] { s.graphView.Speed = SpeedFactor::X1; };
    Show(60);
    OpenAndSync(10, 30'000'000);
    s.graphView.Speed = SpeedFactor::X4;
    s.comparison.PlayTm = 5;
    play.SpeedButtonPlayClick();
    ASSERT_FALSE(player->paused);
    EXPECT_EQ(s.graphView.Speed, SpeedFactor::X1);
}
