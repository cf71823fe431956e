// The player playing clips in real time into a shown video surface, as the
// video page does (offscreen, a 1280 x 720 panel). 1080p30 H.264 with AAC:
// the process's CPU per second with each picture converted to the size it is
// shown at, against the peer measured in the same run, round after round
// (the machine is shared): each picture converted at the video's full size
// and scaled down by Qt as it is painted (goal: a third less, ratio <= 0.67).
// The peer is today's player and surface with only the conversion done the
// old way (its buffers reused, its wake-ups as few), so it is no dearer than
// the old way was.
// 2160p30 H.264 with AAC: whether it keeps up (goal: 0 dropped, lag near 0).
// 1080p60 H.264 with AAC, converted at 960 x 540, the whole process pinned to
// one core beside busy loops (two, four), so that it gets less of the core
// than the clip needs: pictures are dropped and the picture stays with the
// sound (goal: picture minus sound within 0.3 s once 2 s have played; the
// number dropped is reported). With four loops the decoder alone gets less
// than decoding every picture takes; it then leaves out the pictures no
// other refers to. How much of the core the busy loops leave depends on the
// machine and its load: see cpu_pct_of_core. The sound is SDL's file output there: the sound it
// holds, its silence left out, is the sound played so far.
// Then paused after a starved play of that clip, single steps: how many
// advance exactly one picture (goal: all).
// The clips are made by ffmpeg first.
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>
#include "video/engine/player.h"
#include "video/engine/thread_helpers.h"
#include "video/video_surface.h"
#include "qt_main.h"

using namespace vel;
using namespace vel::video;

namespace {

constexpr int kSeconds = 8, kFps = 30;
constexpr int kRounds = 2;  // of each way, taken in turn

double CpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

QString MakeClip(const char* name, const char* size, int fps = kFps, int seconds = kSeconds, int channels = 1) {
    const QString p = Dir().filePath(name);
    if (!QFile::exists(p))
        QProcess::execute("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     QStringLiteral("testsrc2=s=%1:r=%2:d=%3").arg(size).arg(fps).arg(seconds),
                                     "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                                     "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                     "-ac", QString::number(channels), "-shortest", p});
    return p;
}

struct TRun {
    double cpu = 0, wall = 0;  // s
    int shown = 0;
    long wakeups = 0;  // the process's threads going to sleep and waking again
};

long Wakeups() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw;
}

// Plays the clip once to its end, as the host's event loop would (no polling).
bool PlayOnce(TFFPlayer& player, VideoSurface& surface, const QString& clip, bool atShownSize, TRun& run,
              QString& err) {
    player.ShownSize = atShownSize ? surface.ShownSize() : nullptr;
    std::atomic<int> shown{0};
    bool ended = false;
    QEventLoop loop;
    player.OnState = [&](QObject*, TPlayState s) {
        if (s != TPlayState::psEnd) return;
        ended = true;
        loop.quit();
    };
    const TPictureSink toSurface = surface.Sink();
    if (!player.Open(clip, [&](std::shared_ptr<const TVideoPicture> pic) {
            ++shown;
            toSurface(std::move(pic));
        })) {
        err = player.LastErrMsg();
        return false;
    }
    const double c0 = CpuSeconds();
    const long w0 = Wakeups();
    QElapsedTimer t;
    t.start();
    QTimer::singleShot((kSeconds + 60) * 1000, &loop, &QEventLoop::quit);
    if (!ended) loop.exec();
    run.cpu += CpuSeconds() - c0;
    run.wakeups += Wakeups() - w0;
    run.wall += t.elapsed() / 1000.0;
    player.Stop(true);
    ProcessPendingMessages();
    player.OnState = nullptr;
    run.shown += shown;
    return true;
}

struct TPlayer {
    VideoSurface surface;
    TFFPlayer player;
    bool Load(benchmark::State& state) {
        surface.resize(1280, 720);
        surface.show();
        ProcessPendingMessages();
        player.AudioDriver = TAudioDriver::adDummy;
        if (player.LoadAVLib(QString())) return true;
        state.SkipWithError("no FFmpeg or SDL");
        return false;
    }
};

void Counters(benchmark::State& state, const TRun& r, int runs, const char* suffix) {
    state.counters[std::string("cpu_pct_of_core") + suffix] = 100 * r.cpu / r.wall;
    state.counters[std::string("dropped") + suffix] = double(runs * kSeconds * kFps - r.shown) / runs;
    state.counters[std::string("lag_s") + suffix] = r.wall / runs - kSeconds;
    state.counters[std::string("wakeups_per_s") + suffix] = r.wakeups / r.wall;
}

void PlayCpu1080p30(benchmark::State& state) {
    const QString clip = MakeClip("clip1080.mp4", "1920x1080");
    TPlayer p;
    if (!p.Load(state)) return;
    TRun now, full;
    int runs = 0;
    QString err;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            if (!PlayOnce(p.player, p.surface, clip, true, now, err) ||
                !PlayOnce(p.player, p.surface, clip, false, full, err)) {
                state.SkipWithError(err.toUtf8().constData());
                return;
            }
            ++runs;
        }
    }
    if (runs == 0) return;
    Counters(state, now, runs, "");
    Counters(state, full, runs, "_full_size");
    state.counters["cpu_ratio"] = (now.cpu / now.wall) / (full.cpu / full.wall);
}

void PlayRealTime2160p30(benchmark::State& state) {
    const QString clip = MakeClip("clip2160.mp4", "3840x2160");
    TPlayer p;
    if (!p.Load(state)) return;
    TRun now;
    int runs = 0;
    QString err;
    for (auto _ : state) {
        if (!PlayOnce(p.player, p.surface, clip, true, now, err)) {
            state.SkipWithError(err.toUtf8().constData());
            return;
        }
        ++runs;
    }
    if (runs == 0) return;
    Counters(state, now, runs, "");
}

// ---- the starved player ----

constexpr int kStarvedSeconds = 12, kStarvedFps = 60;

// Every thread of the process on `cpu` alone; threads made later inherit it.
void PinProcess(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') sched_setaffinity(pid_t(std::atoi(e->d_name)), sizeof set, &set);
        closedir(d);
    }
}

void UnpinProcess(const cpu_set_t& all) {
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') sched_setaffinity(pid_t(std::atoi(e->d_name)), sizeof all, &all);
        closedir(d);
    }
}

// Processes that spin on `cpu` until killed.
std::vector<pid_t> BusyLoops(int cpu, int n) {
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            sched_setaffinity(0, sizeof set, &set);
            for (;;) __asm__ __volatile__("");
        }
        if (pid > 0) pids.push_back(pid);
    }
    return pids;
}

void EndBusyLoops(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) kill(pid, SIGKILL);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
}

// The player shown at 960 x 540; all: the CPUs the process may use, cpu
// the one a starved run is pinned to.
bool LoadStarved(TPlayer& p, benchmark::State& state, cpu_set_t& all, int& cpu) {
    if (!p.Load(state)) return false;
    p.surface.resize(960, 540);
    ProcessPendingMessages();
    sched_getaffinity(0, sizeof all, &all);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) cpu = c;
    return true;
}

struct TStarvedRun {
    int shown = 0;
    double worstLag = 0;  // |picture - sound| from 2 s of sound to its end, s
    double lastLag = 0;   // the last picture's, s
    double silence = 0;   // s of silence in the output by the end
    double cpu = 0, wall = 0;
};

// How much of the clip's sound SDL's file output holds so far: its bytes
// read as they come, the silent frames left out. The output is not the
// sound alone: it is silent while the sound waits for the first picture,
// and wherever the sound was late for SDL (the reading starved); counted
// as sound, that silence put the picture up to 0.9 s behind a sound that
// was not there.
class TSoundWritten {
public:
    explicit TSoundWritten(QByteArray file) : file_(std::move(file)) {}
    ~TSoundWritten() {
        if (f_) std::fclose(f_);
    }
    // Seconds of 44.1 kHz stereo sound written so far, and of silence.
    double Sound() {
        Read();
        return double(frames_ - silent_) / 44100;
    }
    double Silence() {
        Read();
        return double(silent_) / 44100;
    }

private:
    void Read() {
        if (!f_) f_ = std::fopen(file_.constData(), "rb");
        if (!f_) return;
        std::clearerr(f_);
        unsigned char buf[16384];
        size_t n;
        while ((n = std::fread(buf + have_, 1, sizeof buf - have_, f_)) > 0) {
            n += have_;
            size_t i = 0;
            for (; i + 4 <= n; i += 4) {
                ++frames_;
                if ((buf[i] | buf[i + 1] | buf[i + 2] | buf[i + 3]) == 0) ++silent_;
            }
            have_ = n - i;
            std::memmove(buf, buf + i, have_);
        }
    }
    QByteArray file_;
    FILE* f_ = nullptr;
    size_t have_ = 0;  // bytes of a frame cut by the end of a read
    int64_t frames_ = 0, silent_ = 0;
};

void PlayStarved1080p60(benchmark::State& state) {
    // Stereo at 44.1 kHz: 176,400 bytes of output a second.
    const QString clip = MakeClip("clip1080p60.mp4", "1920x1080", kStarvedFps, kStarvedSeconds, 2);
    const QByteArray sound = QFile::encodeName(Dir().filePath("starved.raw"));
    TPlayer p;
    cpu_set_t all;
    int cpu = -1;
    if (!LoadStarved(p, state, all, cpu)) return;
    TStarvedRun total;
    int runs = 0;
    for (auto _ : state) {
        std::mutex m;
        TStarvedRun run;
        bool ended = false;
        QEventLoop loop;
        p.player.ShownSize = p.surface.ShownSize();
        p.player.OnState = [&](QObject*, TPlayState s) {
            if (s != TPlayState::psEnd) return;
            ended = true;
            loop.quit();
        };
        const TPictureSink toSurface = p.surface.Sink();
        TSoundWritten written(sound);
        const TPictureSink sink = [&](std::shared_ptr<const TVideoPicture> pic) {
            {
                std::lock_guard<std::mutex> lock(m);
                const double played = written.Sound();
                const double lag = pic->PTS / 1e6 - played;
                ++run.shown;
                run.lastLag = lag;
                run.silence = written.Silence();
                if (played > 2 && played < kStarvedSeconds) run.worstLag = std::max(run.worstLag, std::fabs(lag));
            }
            toSurface(std::move(pic));
        };
        // SDL's file output, paced at one 1024-sample buffer per 23 ms.
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", sound);
        qputenv("SDL_DISKAUDIODELAY", "23");
        p.player.AudioDriver = TAudioDriver::adDefault;
        PinProcess(cpu);
        const std::vector<pid_t> busy = BusyLoops(cpu, int(state.range(0)));
        const bool opened = p.player.Open(clip, sink);
        qunsetenv("SDL_DISKAUDIOFILE");
        qunsetenv("SDL_DISKAUDIODELAY");
        qputenv("SDL_AUDIODRIVER", "dummy");
        p.player.AudioDriver = TAudioDriver::adDummy;
        if (!opened) {
            EndBusyLoops(busy);
            UnpinProcess(all);
            state.SkipWithError(p.player.LastErrMsg().toUtf8().constData());
            return;
        }
        const double c0 = CpuSeconds();
        QElapsedTimer t;
        t.start();
        QTimer::singleShot((kStarvedSeconds + 60) * 1000, &loop, &QEventLoop::quit);
        if (!ended) loop.exec();
        run.cpu = CpuSeconds() - c0;
        run.wall = t.elapsed() / 1000.0;
        p.player.Stop(true);
        EndBusyLoops(busy);
        UnpinProcess(all);
        ProcessPendingMessages();
        p.player.OnState = nullptr;
        total.shown += run.shown;
        total.worstLag = std::max(total.worstLag, run.worstLag);
        total.lastLag = run.lastLag;  // the last run's
        total.silence = run.silence;
        total.cpu += run.cpu;
        total.wall += run.wall;
        ++runs;
    }
    if (runs == 0) return;
    state.counters["dropped"] = double(runs * kStarvedSeconds * kStarvedFps - total.shown) / runs;
    state.counters["worst_lag_after_2s_s"] = total.worstLag;
    state.counters["last_picture_lag_s"] = total.lastLag;
    state.counters["silence_before_last_picture_s"] = total.silence;
    state.counters["cpu_pct_of_core"] = 100 * total.cpu / total.wall;
    state.counters["end_after_clip_s"] = total.wall / runs - kStarvedSeconds;
}

// 1080p60 shown at 960 x 540, played 6 s on one core beside four busy
// loops (pictures are let go), paused, then stepped 5 times with the core
// to itself: how many of the steps advance exactly one picture (goal: 5).
void StepsAfterAStarvedPlay1080p60(benchmark::State& state) {
    const QString clip = MakeClip("clip1080p60.mp4", "1920x1080", kStarvedFps, kStarvedSeconds, 2);
    TPlayer p;
    cpu_set_t all;
    int cpu = -1;
    if (!LoadStarved(p, state, all, cpu)) return;
    constexpr int kSteps = 5;
    const int64_t frameUs = 1'000'000 / kStarvedFps;
    int exact = 0, steps = 0;
    const auto pump = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) ProcessPendingMessages();
    };
    for (auto _ : state) {
        std::mutex m;
        std::vector<int64_t> shown;  // µs
        p.player.ShownSize = p.surface.ShownSize();
        const TPictureSink toSurface = p.surface.Sink();
        const TPictureSink sink = [&](std::shared_ptr<const TVideoPicture> pic) {
            {
                std::lock_guard<std::mutex> lock(m);
                shown.push_back(pic->PTS);
            }
            toSurface(std::move(pic));
        };
        const auto count = [&] {
            std::lock_guard<std::mutex> lock(m);
            return shown.size();
        };
        PinProcess(cpu);
        const std::vector<pid_t> busy = BusyLoops(cpu, 4);
        if (!p.player.Open(clip, sink)) {
            EndBusyLoops(busy);
            UnpinProcess(all);
            state.SkipWithError(p.player.LastErrMsg().toUtf8().constData());
            return;
        }
        pump(6000);
        p.player.Pause();
        EndBusyLoops(busy);
        UnpinProcess(all);
        pump(500);  // what was on its way
        for (int i = 0; i < kSteps; ++i) {
            const size_t before = count();
            int64_t from;
            {
                std::lock_guard<std::mutex> lock(m);
                if (shown.empty()) {  // nothing shown to step from: these steps all miss
                    steps += kSteps - i;
                    break;
                }
                from = shown.back();
            }
            p.player.StepToNextFrame();
            QElapsedTimer t;
            t.start();
            while (count() == before && t.elapsed() < 5000) ProcessPendingMessages();
            std::lock_guard<std::mutex> lock(m);
            ++steps;
            if (shown.size() == before + 1 && std::llabs(shown.back() - from - frameUs) < frameUs / 2) ++exact;
        }
        p.player.Stop(true);
        ProcessPendingMessages();
    }
    if (steps > 0) state.counters["exact_steps_of_5"] = 5.0 * exact / steps;
}

BENCHMARK(PlayCpu1080p30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PlayRealTime2160p30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// The argument: how many busy loops share the core.
BENCHMARK(PlayStarved1080p60)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(StepsAfterAStarvedPlay1080p60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) { return vel::bench::RunWithQt<QApplication>(argc, argv); }
