// Pictures left out on clips whose sound is as cameras and trimming tools
// leave it: 6 s of MJPEG 1280 x 720 at 29.97 pictures a second in MOV with
// mono PCM at 8 to 48 kHz (and none), H.264 640 x 360 at 30 with AAC at
// 16 kHz, with 48 kHz AAC starting 28, 78 or 178 ms after the picture, and
// with sound for the first 3 s only; and sound with holes in its time
// stamps: three 4 s camera files (H.264 640 x 360 at 30, mono AAC 48 kHz of
// 3.9 s each) joined without re-encoding into Matroska and MP4, and 6 s of
// 24 pictures a second in Matroska with Opus sound missing from 2 s to 3 s.
// Each is played from the open to its end (pictures missing, and how long
// the play took against the clip's own length), then sought four times
// while playing (pictures missing of the 8 after each seek's picture), then
// paused and resumed four times (pictures missing of the 8 after the one
// shown last). Goal: none missing, the play as long as the clip. The
// pictures the player let go in the play from the open are counted by its
// own record too, by why: late at the display, skipped by the video thread,
// left out by the decoder. A player too slow for the machine it runs on
// shows there. SDL's dummy sound output, at the clip's own sample rate. The
// clips are made by ffmpeg first.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <vector>
#include "video/engine/packet_queue.h"
#include "video/engine/play_decisions.h"
#include "video/engine/player.h"
#include "video/engine/thread_helpers.h"
#include "qt_main.h"

using namespace vel;
using namespace vel::video;

namespace {

constexpr double kSeconds = 6;

struct TClipKind {
    const char* name;
    double fps;
    QStringList args;  // ffmpeg's, the output last
    double seconds = kSeconds;
    // Camera files made first and joined by the concat demuxer ("parts.txt").
    std::vector<QStringList> parts = {};
};

// Three 4 s camera files, each with 3.9 s of sound.
std::vector<QStringList> CameraFiles() {
    std::vector<QStringList> parts;
    for (int k = 0; k < 3; ++k)
        parts.push_back(QStringList{"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=640x360:r=30:d=4"), "-f", "lavfi",
                                    "-i", "sine=frequency=440:sample_rate=48000:duration=3.9", "-c:v", "libx264",
                                    "-preset", "veryfast", "-g", "60", "-c:a", "aac", "-ac", "1",
                                    QStringLiteral("part%1.mp4").arg(k)});
    return parts;
}
const QStringList kJoin{"-f", "concat", "-i", "parts.txt", "-c", "copy"};

QStringList Mjpeg(int rate) {
    QStringList a{"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30000/1001:d=6"};
    if (rate > 0) a += QStringList{"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=%1:duration=6").arg(rate)};
    a += QStringList{"-c:v", "mjpeg", "-q:v", "5"};
    if (rate > 0) a += QStringList{"-c:a", "pcm_s16le", "-ac", "1"};
    return a;
}

QStringList H264(const QString& sound, double soundLate = 0) {
    QStringList a{"-f", "lavfi", "-i", "testsrc2=s=640x360:r=30:d=6"};
    if (soundLate > 0) a += QStringList{"-itsoffset", QString::number(soundLate)};
    return a + QStringList{"-f", "lavfi", "-i", sound, "-c:v", "libx264", "-preset", "veryfast", "-g", "60",
                           "-c:a", "aac", "-ac", "1"};
}

const std::vector<TClipKind>& Kinds() {
    static const std::vector<TClipKind> kinds = {
        {"mjpeg_pcm_8k.mov", 30000.0 / 1001, Mjpeg(8000)},
        {"mjpeg_pcm_11k.mov", 30000.0 / 1001, Mjpeg(11025)},
        {"mjpeg_pcm_16k.mov", 30000.0 / 1001, Mjpeg(16000)},
        {"mjpeg_pcm_22k.mov", 30000.0 / 1001, Mjpeg(22050)},
        {"mjpeg_pcm_32k.mov", 30000.0 / 1001, Mjpeg(32000)},
        {"mjpeg_pcm_44k.mov", 30000.0 / 1001, Mjpeg(44100)},
        {"mjpeg_pcm_48k.mov", 30000.0 / 1001, Mjpeg(48000)},
        {"mjpeg_silent.mov", 30000.0 / 1001, Mjpeg(0)},
        {"h264_aac_16k.mp4", 30, H264("sine=frequency=440:sample_rate=16000:duration=6")},
        {"h264_aac_late28ms.mp4", 30, H264("sine=frequency=440:sample_rate=48000:duration=5.9", 0.028)},
        {"h264_aac_late78ms.mp4", 30, H264("sine=frequency=440:sample_rate=48000:duration=5.9", 0.078)},
        {"h264_aac_late178ms.mp4", 30, H264("sine=frequency=440:sample_rate=48000:duration=5.8", 0.178)},
        {"h264_aac_first_half.mp4", 30, H264("sine=frequency=440:sample_rate=48000:duration=3")},
        {"joined_3x4s.mkv", 30, kJoin, 12, CameraFiles()},
        {"joined_3x4s.mp4", 30, kJoin, 12, CameraFiles()},
        {"h264_opus_dropout_1s.mkv", 24,
         {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=24:d=6", "-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=48000:duration=6", "-af", "aselect='not(between(t,2,3))'", "-c:v",
          "libx264", "-preset", "veryfast", "-g", "48", "-c:a", "libopus"}},
        // Sound stamped from a system clock: every other 1024-sample packet 6 ms late.
        {"h264_pcm_wobble6ms.mkv", 25,
         {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=4", "-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=48000:duration=4:samples_per_frame=1024", "-c:v", "libx264", "-preset",
          "veryfast", "-g", "50", "-c:a", "pcm_s16le", "-bsf:a", "setts=ts=TS+if(mod(N\\,2)\\,6\\,0)"},
         4},
    };
    return kinds;
}

QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

QString MakeClip(const TClipKind& k) {
    const QString p = Dir().filePath(k.name);
    const QStringList ffmpeg{"-nostdin", "-v", "error", "-y"};
    if (!QFile::exists(p) && !k.parts.empty()) {
        QFile list(Dir().filePath("parts.txt"));
        if (!list.open(QIODevice::WriteOnly)) return QString();
        for (const QStringList& part : k.parts) {
            QProcess::execute("ffmpeg", ffmpeg + part.mid(0, part.size() - 1) + QStringList{Dir().filePath(part.last())});
            list.write(QStringLiteral("file '%1'\n").arg(part.last()).toUtf8());
        }
    }
    if (!QFile::exists(p)) {
        QProcess proc;
        proc.setWorkingDirectory(Dir().path());
        proc.start("ffmpeg", ffmpeg + k.args + QStringList{p});
        proc.waitForFinished(-1);
    }
    return QFile::exists(p) ? p : QString();
}

// Pumps the main thread until cond holds or ms pass.
template <class F>
bool PumpUntil(F cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        ProcessPendingMessages();
        QThread::msleep(2);
    }
    return true;
}

void SoundAsCamerasLeaveIt(benchmark::State& state) {
    const TClipKind& kind = Kinds()[size_t(state.range(0))];
    state.SetLabel(kind.name);
    const QString clip = MakeClip(kind);
    if (clip.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    const auto frameOf = [&](int64_t pts) { return int(std::llround(double(pts) / 1e6 * kind.fps)); };
    const int frames = int(std::llround(kind.seconds * kind.fps));
    double missingAtPlay = 0, playSeconds = 0, missingAfterSeeks = 0, seeksMissing = 0, missingAfterResumes = 0;
    double lateAtPlay = 0, skippedAtPlay = 0, discardedAtPlay = 0;
    int runs = 0;
    for (auto _ : state) {
        std::mutex m;
        std::vector<std::pair<int, double>> shown;  // frame, wall s
        bool ended = false;
        TFFPlayer player;
        player.AudioDriver = TAudioDriver::adDummy;
        const auto decisions = std::make_shared<TPlayDecisions>();
        player.Decisions = decisions;
        player.OnState = [&](QObject*, TPlayState s) { ended |= s == TPlayState::psEnd; };
        if (!player.LoadAVLib(QString()) || !player.Open(clip, [&](std::shared_ptr<const TVideoPicture> pic) {
                std::lock_guard<std::mutex> lock(m);
                shown.emplace_back(frameOf(pic->PTS), WallTime());
            })) {
            state.SkipWithError(player.LastErrMsg().toUtf8().constData());
            return;
        }
        PumpUntil([&] { return ended; }, int(kind.seconds * 1000) + 30000);
        std::vector<std::pair<int, double>> played;
        {
            std::lock_guard<std::mutex> lock(m);
            played = shown;
        }
        std::set<int> seen;
        for (const auto& s : played) seen.insert(s.first);
        missingAtPlay += frames - int(seen.size());
        for (const TPictureDecision& d : decisions->Pictures()) {
            lateAtPlay += d.Kind == TPictureDecision::pdLate && d.LetGo;
            skippedAtPlay += d.Kind == TPictureDecision::pdSkipped;
            discardedAtPlay += d.Kind == TPictureDecision::pdDiscarded;
        }
        if (played.size() > 1) playSeconds += played.back().second - played.front().second;
        for (const double at : {2.0, 4.5, 1.0, 3.0}) {
            size_t before;
            {
                std::lock_guard<std::mutex> lock(m);
                before = shown.size();
            }
            player.Seek(int64_t(at * 1e6), 0, true);
            player.Resume();
            const int target = frameOf(int64_t(at * 1e6));
            std::vector<int> after;
            PumpUntil([&] {
                std::lock_guard<std::mutex> lock(m);
                after.clear();
                for (size_t i = before; i < shown.size(); ++i)
                    if (shown[i].first >= target) after.push_back(shown[i].first);
                return !after.empty() && after.back() >= target + 8;
            }, 10000);
            int missing = 0;
            for (int f = target; f < target + 8; ++f) missing += std::find(after.begin(), after.end(), f) == after.end();
            missingAfterSeeks += missing;
            seeksMissing += missing > 0;
            player.Pause();
        }
        // Paused and resumed while playing.
        player.Seek(int64_t(0.5e6), 0, true);
        player.Resume();
        for (int i = 0; i < 4; ++i) {
            PumpUntil([] { return false; }, 400);
            player.Pause();
            PumpUntil([] { return false; }, 300);  // what was on its way
            size_t before;
            int last;
            {
                std::lock_guard<std::mutex> lock(m);
                before = shown.size();
                last = shown.back().first;
            }
            player.Resume();
            std::vector<int> after;
            PumpUntil([&] {
                std::lock_guard<std::mutex> lock(m);
                after.clear();
                for (size_t j = before; j < shown.size(); ++j) after.push_back(shown[j].first);
                return !after.empty() && after.back() >= last + 9;
            }, 10000);
            int missing = 0;
            for (int f = last + 1; f <= last + 8; ++f) missing += std::find(after.begin(), after.end(), f) == after.end();
            missingAfterResumes += missing;
        }
        player.Stop(true);
        player.OnState = nullptr;
        ProcessPendingMessages();
        ++runs;
    }
    if (runs == 0) return;
    state.counters["missing_at_play"] = missingAtPlay / runs;
    state.counters["let_go_late"] = lateAtPlay / runs;
    state.counters["let_go_skipped"] = skippedAtPlay / runs;
    state.counters["let_go_discarded"] = discardedAtPlay / runs;
    state.counters["play_s"] = playSeconds / runs;
    state.counters["clip_s"] = (frames - 1) / kind.fps;
    state.counters["missing_after_4_seeks"] = missingAfterSeeks / runs;  // of 32
    state.counters["seeks_missing_some"] = seeksMissing / runs;         // of 4
    state.counters["missing_after_4_resumes"] = missingAfterResumes / runs;  // of 32
}

BENCHMARK(SoundAsCamerasLeaveIt)->DenseRange(0, 16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv) { return vel::bench::RunWithQt<QCoreApplication>(argc, argv); }
