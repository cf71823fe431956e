// How closely the cursor follows a synced video that plays: a 10 s 25 fps
// clip tied to a 12 s lap, played by the play clock at x1. At every tick the
// cursor's video position is compared with the picture shown at that moment;
// prints the mean and largest distance in frames and the number of ticks.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cmath>
#include "analysis/display_slots.h"
#include "platform/prompts.h"
#include "support/fake_prompts.h"
#include "support/lap_builder.h"
#include "support/pump_until.h"
#include "video/engine/ff_loader.h"
#include "video/video_link.h"
#include "views/graph_refresh.h"
#include "views/play_clock.h"
#include "qt_main.h"

using namespace vel;

namespace {

constexpr int64_t FrameUs = 40000;

const QString& Clip() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("clip.mkv");
        QProcess::execute("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=s=320x240:r=25:d=10", "-c:v", "mpeg4", "-q:v", "3", p});
        return p;
    }();
    return path;
}

// The main thread's messages pumped every millisecond while the video
// plays.
template <class F>
bool PumpUntil(F cond, int ms) {
    return test::PumpUntil(cond, ms, std::chrono::milliseconds(1));
}

// A straight 12 s lap shown in slot 0, on the video page.
void ShowTwelveSecondLap(Session& s) {
    s.graphView.Page = InnerPage::Video;
    test::Drive d;
    TLapDtRec lap;
    lap.Elm = test::StraightRun(d, 180, 121);
    lap.ElmNum = lap.Elm.size();
    lap.LapTim = lap.Elm.back().Tm;
    lap.LapDist = lap.Elm.back().Dist;
    s.loadedLaps.LapDt = {lap};
    s.loadedLaps.LapDtNum = 1;
    SetDispSlot(s.loadedLaps, s.comparison, 0, 0);
}

void CursorFollowsVideo(benchmark::State& state) {
    video::FFLoader().SetLibraryPath(QString());
    if (!video::FFLoader().Load(video::PlayerLibraries)) {
        state.SkipWithError("libraries did not load");
        return;
    }
    qputenv("SDL_AUDIODRIVER", "dummy");
    double sum = 0, worst = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        Session s;
        ShowTwelveSecondLap(s);
        GraphRefresh graphs;
        vel::test::FakePrompts prompts;
        prompts.openResults.push_back({Clip()});
        std::atomic<int64_t> shown{-1};
        auto player = std::make_unique<FFVideoPlayer>(
            [&shown](std::shared_ptr<const video::TVideoPicture> p) { shown = p->PTS; }, video::TAudioDriver::adDummy);
        VideoLink link(s, prompts, std::move(player));
        PlayClock play(s, graphs, link, prompts);
        link.drawCurSec = [&] { play.DrawCurSec(); };
        link.SpeedButtonOpenVideoClick();
        if (!PumpUntil([&] { return !link.Opening() && link.Paused(); }, 10000)) {
            state.SkipWithError("video did not settle");
            break;
        }
        link.Seek(0, video::sfAny, true);
        s.comparison.PlayTm = 0;
        link.SpeedButtonSetStaClick();
        QObject::connect(play.Timer1, &QTimer::timeout, [&] {
            if (link.Paused() || shown < 0) return;
            const double off = std::fabs(double(link.VideoOfsPts() + TruncUs(s.comparison.PlayTm) - shown)) / FrameUs;
            sum += off;
            worst = std::max(worst, off);
            ++ticks;
        });
        play.SpeedButtonPlayClick();
        PumpUntil([&] { return !s.graphView.Playing; }, 30000);
        link.Stop(true);
    }
    state.counters["mean_frames"] = ticks ? sum / double(ticks) : 0;
    state.counters["max_frames"] = worst;
    state.counters["ticks"] = double(ticks);
}
BENCHMARK(CursorFollowsVideo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A 10 s clip of fps pictures a second (with sound when sound is 1) tied to
// a 12 s lap and played by the clock at x1 from 6 s to the lap's end, past
// the clip's last picture: prints the wall time that part of the lap took
// and how much longer it took than its play time (late_s; a clip that held
// the cursor a picture behind at its end made it later by up to a picture).
void SlowClipLapTime(benchmark::State& state) {
    const int fps = int(state.range(0));
    const bool sound = state.range(1) != 0;
    video::FFLoader().SetLibraryPath(QString());
    if (!video::FFLoader().Load(video::PlayerLibraries)) {
        state.SkipWithError("libraries did not load");
        return;
    }
    qputenv("SDL_AUDIODRIVER", "dummy");
    QTemporaryDir dir;
    const QString clip = dir.filePath("slow.mkv");
    QStringList args{"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                     QString("testsrc2=s=320x240:r=%1:d=10").arg(fps)};
    if (sound) args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000:duration=10" << "-c:a" << "aac";
    args << "-c:v" << "mpeg4" << "-q:v" << "3" << clip;
    QProcess::execute("ffmpeg", args);
    double took = 0, covered = 0;
    for (auto _ : state) {
        Session s;
        ShowTwelveSecondLap(s);
        GraphRefresh graphs;
        vel::test::FakePrompts prompts;
        prompts.openResults.push_back({clip});
        VideoLink link(s, prompts,
                       std::make_unique<FFVideoPlayer>([](std::shared_ptr<const video::TVideoPicture>) {},
                                                       video::TAudioDriver::adDummy));
        PlayClock play(s, graphs, link, prompts);
        link.drawCurSec = [&] { play.DrawCurSec(); };
        link.SpeedButtonOpenVideoClick();
        if (!PumpUntil([&] { return !link.Opening() && link.Paused(); }, 10000)) {
            state.SkipWithError("video did not settle");
            break;
        }
        link.Seek(0, video::sfAny, true);
        s.comparison.PlayTm = 0;
        link.SpeedButtonSetStaClick();
        s.comparison.PlayTm = 6;
        link.VideoSeekToPlayTime();
        PumpUntil([&] { return !link.state().VideoSeekPending && !link.VideoMoving(); }, 10000);
        s.comparison.PlayTm = 6;
        QElapsedTimer t;
        t.start();
        play.SpeedButtonPlayClick();
        PumpUntil([&] { return !s.graphView.Playing; }, 30000);
        took = t.nsecsElapsed() / 1e9;
        covered = double(s.comparison.DispLapSec) - 6;
        link.Stop(true);
    }
    state.counters["lap_s"] = took;
    state.counters["late_s"] = took - covered;
}
BENCHMARK(SlowClipLapTime)->Args({2, 0})->Args({5, 1})->Args({30, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) { return vel::bench::RunWithQt<QCoreApplication>(argc, argv); }
