// When pictures are shown: a player slower than its clip drops pictures to
// stay with the sound but keeps showing some when it cannot, a seek wakes a
// player waiting for a far picture, and a picture the scaler cannot make is
// shown black, never as an older one.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>
#include "support/pump_until.h"
#include "video/engine/frame_skip.h"
#include "video/engine/frame_timer.h"
#include "video/engine/packet_queue.h"
#include "video/engine/player.h"
#include "video_fixtures.h"
#include "video_support.h"

using namespace vel::video;
using vel::TPlayState;

namespace {

// An environment variable set for one scope, as it was afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
        if (had_) old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// For checks made in real time, that no picture is left out: the player's
// threads, made from this one, come before the rest of the machine's work
// where the system allows it (as root), so that a loaded machine, where a
// late player rightly lets pictures go, does not decide the verdict.
class FirstOnTheCpu {
public:
    FirstOnTheCpu() : old_(getpriority(PRIO_PROCESS, 0)) { setpriority(PRIO_PROCESS, 0, -10); }
    ~FirstOnTheCpu() { setpriority(PRIO_PROCESS, 0, old_); }
    FirstOnTheCpu(const FirstOnTheCpu&) = delete;
    FirstOnTheCpu& operator=(const FirstOnTheCpu&) = delete;

private:
    int old_;
};

struct Shown {
    int frame;
    int64_t pts;     // µs
    double soundS;   // the sound handed to the output by then, s
};

// The bytes of sound SDL's file output holds so far.
qint64 SoundBytes(const QString& file) {
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

// The seconds of 44.1 kHz stereo sound SDL's file output holds so far.
double SoundWritten(const QString& file) { return SoundBytes(file) / 176400.0; }

// Opens clip with its sound going to SDL's file output `sound`, paced at one
// 1024-sample buffer's time per buffer: what it has written is the sound
// played so far.
// A clip of other sound than 44.1 kHz gives its pace in `paceMs`.
bool OpenWithSoundInFile(TFFPlayer& player, const QString& clip, const QString& sound, const TPictureSink& sink,
                         const char* paceMs = "23") {
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", QFile::encodeName(sound));
    ScopedEnv pace("SDL_DISKAUDIODELAY", paceMs);
    player.AudioDriver = TAudioDriver::adDefault;
    return player.Open(clip, sink);
}

class PlayerTiming : public vel::test::ClipFolderSuite<PlayerTiming> {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        struct {
            QStringList args;
        } jobs[] = {
            // 4 s at 25 pictures a second with 44.1 kHz stereo sound.
            {{"-f", "lavfi", "-i", vel::test::BlockNumberedSource(64, 48, 25, 4), "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=44100:duration=4", "-ac", "2", "-c:v", "ffv1", "-c:a", "pcm_s16le",
              "starve.mkv"}},
            // Three pictures, the last 9.54 s after the second (a gap in the
            // recording, waited out), no sound.
            {{"-f", "lavfi", "-i", vel::test::BlockNumberedSource(64, 48, 25, 0.12), "-vf",
              "setpts='PTS+if(gte(N,2),9.5/TB,0)'", "-fps_mode", "passthrough", "-c:v", "ffv1", "far.mkv"}},
            {{"-f", "lavfi", "-i", "color=c=white:s=64x16:r=25:d=0.2", "-c:v", "ffv1", "white.mkv"}},
            // 8 s of H.264 at 25 pictures a second, a key picture a second,
            // with AAC sound.
            {{"-f", "lavfi", "-i", vel::test::BlockNumberedSource(160, 96, 25, 8), "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=44100:duration=8", "-ac", "2", "-c:v", "libx264", "-preset",
              "ultrafast", "-g", "25", "-keyint_min", "25", "-sc_threshold", "0", "-c:a", "aac", "seek.mp4"}},
            // 4 s of H.264 with sound whose B pictures no other picture
            // refers to: a key picture every 25, then B B P over and over.
            {{"-f", "lavfi", "-i", vel::test::BlockNumberedSource(64, 48, 25, 4), "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=44100:duration=4", "-ac", "2", "-c:v", "libx264", "-preset",
              "ultrafast", "-bf", "2", "-g", "25", "-x264-params", "b-adapt=0:b-pyramid=none:scenecut=0", "-c:a",
              "pcm_s16le", "bframes.mkv"}},
            // Sound as dash cameras and trimming tools leave it, under 4 s
            // of pictures at 30 a second: mono at 8 kHz and at 16 kHz, sound
            // starting 0.1 s after the first picture, sound ending half-way.
            {{"-f", "lavfi", "-i", vel::test::BlockNumberedSource(160, 96, 30, 4), "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=8000:duration=4", "-c:v", "mjpeg", "-q:v", "3", "-c:a", "pcm_s16le",
              "mono8k.mov"}},
            {{"-f", "lavfi", "-i", vel::test::BlockNumberedSource(160, 96, 30, 4), "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=16000:duration=4", "-c:v", "libx264", "-preset", "ultrafast", "-g",
              "30", "-c:a", "aac", "mono16k.mp4"}},
            {{"-f", "lavfi", "-i", vel::test::BlockNumberedSource(160, 96, 30, 4), "-itsoffset", "0.1", "-f",
              "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3.9", "-c:v", "libx264", "-preset",
              "ultrafast", "-g", "30", "-c:a", "aac", "late.mp4"}},
            {{"-f", "lavfi", "-i", vel::test::BlockNumberedSource(160, 96, 30, 4), "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-g",
              "30", "-c:a", "aac", "halfsound.mp4"}},
            // A microphone that dropped out: no sound from 2 s to 3 s of
            // 6 s at 24 pictures a second, the time stamps kept.
            {{"-f", "lavfi", "-i", vel::test::BlockNumberedSource(160, 96, 24, 6), "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=48000:duration=6", "-af", "aselect='not(between(t,2,3))'", "-c:v",
              "libx264", "-preset", "ultrafast", "-g", "24", "-c:a", "libopus", "dropout.mkv"}},
            // Picture 45 of 30 a second stays 0.5 s longer than the others.
            {{"-f", "lavfi", "-i", vel::test::BlockNumberedSource(160, 96, 30, 4), "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=44100:duration=4.6", "-vf", "setpts='PTS+if(gte(N,46),0.5/TB,0)'",
              "-fps_mode", "passthrough", "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-c:a", "aac",
              "longpicture.mp4"}},
            // 2 s of pictures with 4 s of sound.
            {{"-f", "lavfi", "-i", vel::test::BlockNumberedSource(160, 96, 30, 2), "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=44100:duration=4", "-ac", "2", "-c:v", "libx264", "-preset",
              "ultrafast", "-g", "30", "-c:a", "aac", "shortpictures.mp4"}},
            // 8 kHz sound whose samples tell their time: (t + 0.1) / 8 of
            // full scale. Stereo: SDL's file output writes each buffer as
            // it comes only when it is a whole 4096-byte block.
            {{"-f", "lavfi", "-i", vel::test::BlockNumberedSource(160, 96, 25, 4), "-f", "lavfi", "-i",
              "aevalsrc=exprs='(t+0.1)/8|(t+0.1)/8':s=8000:d=4", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
              "-c:a", "pcm_s16le", "ramp8k.mkv"}},
            // Sound stamped from a system clock: 48 kHz in packets of 1024
            // samples, every other one stamped 6 ms late.
            {{"-f", "lavfi", "-i", vel::test::BlockNumberedSource(160, 96, 25, 4), "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=48000:duration=4:samples_per_frame=1024", "-c:v", "libx264", "-preset",
              "ultrafast", "-g", "25", "-c:a", "pcm_s16le", "-bsf:a", "setts=ts=TS+if(mod(N\\,2)\\,6\\,0)",
              "wobble.mkv"}},
            // Sound for its first 2 s, silence after, in frames of 1500 samples.
            {{"-f", "lavfi", "-i", vel::test::BlockNumberedSource(64, 48, 25, 4), "-f", "lavfi", "-i",
              "aevalsrc=exprs='if(lt(t,2),0.5*sin(2*PI*440*t),0)':s=44100:d=4:n=1500", "-ac", "2", "-c:v", "ffv1",
              "-c:a", "pcm_s16le", "quiet2s.mkv"}},
        };
        for (const auto& j : jobs) {
            const QString err = vel::test::RunFfmpeg(dir_->path(), j.args);
            ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        }
        // A session a dash camera split into files, joined again without
        // re-encoding: each file's sound is 0.1 s shorter than its pictures,
        // so the joined sound has a hole at each join. Three 2.5 s files,
        // pictures numbered on across them.
        QFile list(File("joins.txt"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        for (int k = 0; k < 3; ++k) {
            const QString seg = QStringLiteral("part%1.mp4").arg(k);
            const QString err = vel::test::RunFfmpeg(
                dir_->path(), {"-f", "lavfi", "-i", vel::test::BlockNumberedSource(160, 96, 30, 2.5, 75 * k), "-f",
                               "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2.4", "-c:v", "libx264",
                               "-preset", "ultrafast", "-g", "30", "-c:a", "aac", seg});
            ASSERT_TRUE(err.isEmpty()) << err.toStdString();
            list.write(QStringLiteral("file '%1'\n").arg(seg).toUtf8());
        }
        list.close();
        for (const char* joined : {"joined.mkv", "joined.mp4"}) {
            const QString err =
                vel::test::RunFfmpeg(dir_->path(), {"-f", "concat", "-i", "joins.txt", "-c", "copy", joined});
            ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        }
    }
    static bool Load(TFFPlayer& p) { return p.LoadAVLib(vel::test::LibAVFolder()); }
};

int FrameOf(const TVideoPicture& pic) {
    return vel::test::FrameNumberOfBlocks(pic.Bits.data(), pic.Width, pic.Height, pic.Stride);
}

// The frame numbers of the pictures a player shows, and when they came.
// Made before the player: the player's thread writes them until it stops.
struct FrameLog {
    std::mutex m;
    std::vector<int> frames;
    std::vector<double> at;  // wall time each came, s
    TPictureSink Sink() {
        return [this](std::shared_ptr<const TVideoPicture> pic) {
            const int frame = FrameOf(*pic);
            const double now = WallTime();
            std::lock_guard<std::mutex> lock(m);
            frames.push_back(frame);
            at.push_back(now);
        };
    }
    std::vector<int> Frames(size_t from = 0) {
        std::lock_guard<std::mutex> lock(m);
        return std::vector<int>(frames.begin() + long(std::min(from, frames.size())), frames.end());
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(m);
        return frames.size();
    }
};

// What a player decided for its pictures, judged. Each picture is shown,
// or let go for lateness of its own (it came to after the next one was
// due) or by the frame skip that the late pictures before it raised. Each
// picture is due a step after the one before it that is its own time,
// drawn out or cut short only as the clocks it was timed against say. And
// the sound clock the pictures were timed against is the one they were
// timed on: the picture clock as if its picture had come on time. A starved
// machine makes pictures late and let go, never these decisions wrong; a
// clock fault (a hole not filled, a restatement left out, a clock that
// stands or is read off by a little) shows in them on any machine.
struct Decided {
    std::shared_ptr<TPlayDecisions> log = std::make_shared<TPlayDecisions>();
    // The frame number of a picture's position (µs after the first
    // picture's: a container's start may be its sound's); by default its
    // time at `fps`.
    std::function<int(int64_t pos, double fps)> frameOf = [](int64_t pos, double fps) {
        return int(std::lround(double(pos) * fps / 1e6));
    };
    void Attach(TFFPlayer& player) { player.Decisions = log; }
    // The positions of the pictures that reached the surface, in turn.
    struct Sunk {
        std::mutex m;
        std::vector<int64_t> pos;
    };
    std::shared_ptr<Sunk> sunk = std::make_shared<Sunk>();
    // The surface to open with: notes each picture, then hands it to `also`.
    TPictureSink Sink(TPictureSink also = {}) const {
        return [s = sunk, also](std::shared_ptr<const TVideoPicture> pic) {
            {
                std::lock_guard<std::mutex> lock(s->m);
                s->pos.push_back(pic->PTS);
            }
            if (also) also(pic);
        };
    }
    // A place in the record: what was decided from here on, of seeks after `serial`.
    struct Mark {
        size_t at = 0;
        int serial = -1;
    };
    Mark Here(bool newSeek = false) const {
        const auto all = log->Pictures();
        Mark m{all.size(), -1};
        if (newSeek)
            for (const auto& d : all) m.serial = std::max(m.serial, d.Serial);
        return m;
    }
    int Frame(const TPictureDecision& d, double fps) const {
        if (!first) {
            const auto all = log->Pictures();  // the first picture, timed at the open
            if (!all.empty()) first = all.front().Pos;
        }
        return frameOf(d.Pos - first.value_or(0), fps);
    }
    // The first picture's position: by default the first decided on, which is the open's.
    mutable std::optional<int64_t> first;
    static bool Final(const TPictureDecision& d) {
        return d.Kind == TPictureDecision::pdShown || (d.Kind == TPictureDecision::pdLate && d.LetGo) ||
               d.Kind == TPictureDecision::pdSkipped || d.Kind == TPictureDecision::pdDiscarded;
    }
    // Whether pictures `first`..`last` have all been decided on since m,
    // or the display came to one after them (it takes them in turn).
    bool Reached(const Mark& m, int first, int last, double fps) const {
        const auto all = log->Pictures();
        std::vector<bool> done(size_t(last - first + 1));
        for (size_t i = m.at; i < all.size(); ++i) {
            if (all[i].Serial <= m.serial || !Final(all[i])) continue;
            const int f = Frame(all[i], fps);
            const bool display = all[i].Kind == TPictureDecision::pdShown || all[i].Kind == TPictureDecision::pdLate;
            if (f > last && display) return true;
            if (f >= first && f <= last) done[size_t(f - first)] = true;
        }
        return std::all_of(done.begin(), done.end(), [](bool b) { return b; });
    }
    // The last picture shown.
    int LastShown(double fps) const {
        const auto all = log->Pictures();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->Kind == TPictureDecision::pdShown) return Frame(*it, fps);
        return -1;
    }
    // Whether the frame skip's ratio r (> 1: it let a picture go) was
    // raised to it by the late pictures of its seek noted before all[i]:
    // each raises it by 5 %, nothing else does.
    static bool RaisedByLatePictures(const std::vector<TPictureDecision>& all, size_t i, double r) {
        const auto late = std::count_if(all.begin(), all.begin() + long(i), [&](const TPictureDecision& e) {
            return e.Kind == TPictureDecision::pdLate && e.Serial == all[i].Serial;
        });
        return r > 1 && r <= std::pow(1.05, double(late)) * (1 + 1e-9);
    }
    // Pictures `first`..`last` (at `fps`) since m: each shown or let go
    // for lateness, once (one noted as left out never came out).
    void ExpectAccountedFor(const Mark& m, int first, int last, double fps, const std::string& what) const {
        const auto all = log->Pictures();
        std::string faults;
        for (int f = first; f <= last; ++f) {
            bool ok = false;
            std::string seen;
            std::map<int, int> finals;  // per seek
            for (size_t i = m.at; i < all.size(); ++i) {
                const TPictureDecision& d = all[i];
                if (d.Serial <= m.serial || Frame(d, fps) != f) continue;
                static const char* const kinds[] = {"timed", "shown", "late", "skipped", "discarded", "retimed"};
                seen += std::string(" ") + kinds[d.Kind];
                if (Final(d) && ++finals[d.Serial] > 1) {
                    ok = false;
                    seen += "(decided on twice)";
                    break;
                }
                if (ok) continue;
                if (d.Kind == TPictureDecision::pdShown || (d.Kind == TPictureDecision::pdLate && d.LetGo)) ok = true;
                if (d.Kind == TPictureDecision::pdSkipped || d.Kind == TPictureDecision::pdDiscarded) {
                    ok = RaisedByLatePictures(all, i, d.Skip);
                    if (!ok) seen += "(at a skip of " + std::to_string(d.Skip) + " the late pictures before did not raise)";
                }
            }
            if (!ok) {
                // And what became of it before.
                std::string earlier;
                for (size_t i = 0; i < m.at; ++i)
                    if (Frame(all[i], fps) == f)
                        earlier += " " + std::to_string(all[i].Kind) + "/" + std::to_string(all[i].Serial);
                faults += " " + std::to_string(f) + ":" + (seen.empty() ? " nothing" : seen) +
                          (earlier.empty() ? "" : " (before:" + earlier + ")") + ";";
            }
        }
        if (!faults.empty()) ADD_FAILURE() << what << ": pictures neither shown nor let go for lateness:" << faults;
    }
    // Pictures timed since m against a sound clock apart from the one they
    // were timed on (the picture clock as if its picture had come on
    // time), taken together: their median within 40 ms either way. A sound
    // output that stalls on a loaded machine puts single pictures far from
    // it, and comes back; sound and picture that are off by a little (a
    // clock read off, a restatement left out) stay so. After a picture far
    // behind with none after it, the pictures are timed from then, behind
    // the sound, to catch up: they are left out until a picture is shown
    // on time again.
    void ExpectTimedWithTheSound(const Mark& m, const std::string& what) const {
        const auto all = log->Pictures();
        std::vector<double> leads;
        int farBehind = -1;  // the seek of a far-behind picture not yet followed by one on time
        for (size_t i = m.at; i < all.size(); ++i) {
            const TPictureDecision& d = all[i];
            if (d.Serial <= m.serial) continue;
            if (d.Serial != farBehind) farBehind = -1;
            if (d.Kind == TPictureDecision::pdRetimed && d.Why == TPictureDecision::rtFarBehind) farBehind = d.Serial;
            if (d.Kind == TPictureDecision::pdShown && !ShownLate(all, i)) farBehind = -1;
            if (d.Kind != TPictureDecision::pdTimed || d.Serial == farBehind) continue;
            if (std::isnan(d.Sound) || std::isnan(d.Video)) continue;
            const double lead = d.Sound - (d.Video + d.Lag);
            if (std::fabs(lead) < 10) leads.push_back(lead);  // else not synced at all
        }
        if (leads.size() < kFewest) return;
        std::sort(leads.begin(), leads.end());
        const size_t n = leads.size();
        const double median = n % 2 ? leads[n / 2] : (leads[n / 2 - 1] + leads[n / 2]) / 2;
        EXPECT_LT(std::fabs(median), kInStep) << what << ": sound ahead of the pictures' clock by " << median
                                              << " s in the median of " << n << " pictures";
        std::printf("[ sync     ] %s: sound %+.3f .. %+.3f s of the pictures' clock, median %+.4f of %zu\n",
                    what.c_str(), leads.front(), leads.back(), median, n);
    }
    // The fewest pictures whose median tells. A sound output stalled by a
    // loaded machine for a few tenths of a second moves the median of a
    // short stretch (after a seek or resume) by 75-90 ms; the due times
    // judge those stretches against the clocks they were timed on.
    static constexpr size_t kFewest = 20;
    // How far apart sound and picture may be, taken over a stretch of
    // pictures. Viewers notice sound 45 ms early. A sound output slowed by
    // a loaded machine more than the pictures close up on keeps them up to
    // a frame ahead and back again: the median of such a stretch came to
    // 34 ms behind.
    static constexpr double kInStep = 0.04;
    // Whether the picture all[i] was shown came late: noted so just before.
    static bool ShownLate(const std::vector<TPictureDecision>& all, size_t i) {
        for (size_t j = i; j-- > 0;) {
            // The video thread notes its own between the display's two.
            const auto k = all[j].Kind;
            if (k == TPictureDecision::pdTimed || k == TPictureDecision::pdSkipped || k == TPictureDecision::pdDiscarded)
                continue;
            return all[j].Kind == TPictureDecision::pdLate && all[j].Pos == all[i].Pos && all[j].Serial == all[i].Serial;
        }
        return false;
    }
    // A picture let go as late since m came to when the one after it was
    // due already: the one queued behind it, or one frame after it. And
    // each picture is due its own time after the one timed before it (a
    // picture's step back, or one of 10 s and more, takes the step before),
    // except where the record says the pictures were timed afresh or a seek
    // began: cut to nothing when its clock was a frame behind the sound it
    // was timed against, doubled a frame ahead, and within a frame drawn out
    // or cut short by as much as it was behind or ahead, by a tenth of the
    // step at most.
    void ExpectDueTimesFromTheRecord(const Mark& m, double fps, const std::string& what) const {
        const auto all = log->Pictures();
        int faults = 0;
        double prevDue = NAN, lastStep = 0;
        int64_t prevPos = 0;
        bool known = false;  // prevPos is a picture's (timed or retimed from)
        for (size_t i = 0; i < all.size() && faults < 5; ++i) {
            const TPictureDecision& d = all[i];
            const bool judged = i >= m.at && d.Serial > m.serial;
            if (d.Kind == TPictureDecision::pdRetimed && d.Why == TPictureDecision::rtSeek) {
                prevDue = d.At;  // timed from the flush, nothing before it
                lastStep = 0;
                known = false;
                continue;
            }
            if (d.Kind == TPictureDecision::pdRetimed) {
                prevDue = d.At;
                prevPos = d.Pos;
                known = true;
                continue;
            }
            if (d.Kind == TPictureDecision::pdLate && judged) {
                EXPECT_GE(d.At, d.Next) << what << ": picture at " << d.Pos / 1e6 << " s let go as late "
                                        << d.Next - d.At << " s before the next one was due";
                faults += d.At < d.Next;
                // The one after it: timed and not yet decided on, or none.
                const TPictureDecision* after = nullptr;
                for (size_t j = 0; j < i; ++j)
                    if (all[j].Kind == TPictureDecision::pdTimed && all[j].Serial == d.Serial && all[j].Pos > d.Pos)
                        after = &all[j];
                if (after && std::find_if(all.begin() + long(after - all.data()), all.begin() + long(i),
                                          [&](const TPictureDecision& e) {
                                              return Final(e) && e.Pos == after->Pos && e.Serial == d.Serial;
                                          }) != all.begin() + long(i))
                    after = nullptr;
                if (after) {
                    EXPECT_NEAR(d.Next, after->Due, 1e-9) << what << ": picture at " << d.Pos / 1e6
                                                          << " s late against a time the next was not due at";
                    faults += std::fabs(d.Next - after->Due) > 1e-9;
                } else {
                    EXPECT_NEAR(d.Next - d.Due, 1 / fps, 0.5 / fps) << what << ": picture at " << d.Pos / 1e6
                                                                    << " s late against a next one not a frame after it";
                    faults += std::fabs(d.Next - d.Due - 1 / fps) > 0.5 / fps;
                }
                continue;
            }
            if (d.Kind != TPictureDecision::pdTimed) continue;
            double step = known ? double(d.Pos - prevPos) / 1e6 : NAN;
            if (std::isnan(step) || step <= 0 || step >= 10) step = lastStep;
            else lastStep = step;
            double expected = step;
            if (!std::isnan(d.Sound)) {
                const double diff = d.Video - d.Sound, threshold = std::max(step, 0.01);
                if (std::fabs(diff) < 10) {
                    if (diff <= -threshold) expected = 0;
                    else if (diff >= threshold) expected = 2 * step;
                    else expected += std::clamp(diff, -0.1 * step, 0.1 * step);
                }
            }
            const double from = std::isnan(prevDue) ? d.At : prevDue;
            if (judged && std::fabs(d.Due - from - expected) > 2e-6) {
                ADD_FAILURE() << what << ": picture at " << d.Pos / 1e6 << " s due " << d.Due - from
                              << " s after the one before, not " << expected << " (its step " << step
                              << " s, picture clock minus sound " << d.Video - d.Sound << " s)";
                ++faults;
            }
            prevDue = d.Due;
            prevPos = d.Pos;
            known = true;
        }
    }
    // The sound clock moves on with the sound handed to the output: from
    // one buffer to the next of a seek, played on, by the buffer's time.
    // A hole in the time stamps played back to back makes it jump.
    void ExpectSoundClockWithTheSound(const std::string& what) const {
        const auto all = log->Sounds();
        for (size_t k = 1; k < all.size(); ++k) {
            const TSoundDecision &a = all[k - 1], &b = all[k];
            if (a.Serial != b.Serial || a.Held || b.Held || std::isnan(a.Clock) || std::isnan(b.Clock)) continue;
            if (b.Padded != 0 || b.LeftOut != 0 || b.FirstAt != 0) continue;  // lined up afresh
            const double handed = double(b.Bytes - a.Bytes) / b.BytesPerSec;
            EXPECT_NEAR(b.Clock - a.Clock, handed, 0.002)
                << what << ": sound clock against the sound handed over (s), at " << b.FirstPts << " s";
        }
    }
    // Once the player has stopped: the pictures noted as shown are those
    // that reached the surface, in the same order.
    void ExpectShownReachedTheSink(const std::string& what) const {
        std::vector<int64_t> shown, reached;
        for (const TPictureDecision& d : log->Pictures())
            if (d.Kind == TPictureDecision::pdShown) shown.push_back(d.Pos);
        {
            std::lock_guard<std::mutex> lock(sunk->m);
            reached = sunk->pos;
        }
        const auto diff = std::mismatch(shown.begin(), shown.end(), reached.begin(), reached.end());
        if (diff.first != shown.end() || diff.second != reached.end())
            ADD_FAILURE() << what << ": " << shown.size() << " pictures noted as shown, " << reached.size()
                          << " reached the surface; from the " << diff.first - shown.begin() + 1 << "th on, noted "
                          << (diff.first != shown.end() ? std::to_string(*diff.first / 1e6) : std::string("none"))
                          << " s, reached "
                          << (diff.second != reached.end() ? std::to_string(*diff.second / 1e6) : std::string("none"))
                          << " s";
    }
    void Expect(const Mark& m, int first, int last, double fps, const std::string& what) const {
        ExpectAccountedFor(m, first, last, fps, what);
        ExpectTimedWithTheSound(m, what);
        ExpectDueTimesFromTheRecord(m, fps, what);
    }
};

// Pauses a playing player and resumes it: the 8 pictures after the one
// shown last are all decided on rightly.
// `m`: a place in the record before the picture shown last.
void PauseAndResume(TFFPlayer& player, const Decided& decided, double fps, const std::string& what,
                    const Decided::Mark& m) {
    player.Pause();
    vel::test::PumpUntil([] { return false; }, 200);  // what was on its way
    const int last = decided.LastShown(fps);
    player.Resume();
    ASSERT_TRUE(vel::test::PumpUntil([&] { return decided.Reached(m, last + 1, last + 8, fps); })) << what;
    decided.Expect(m, last + 1, last + 8, fps, what);
}

// Plays clip to its end with its sound in SDL's file output `sound`,
// recording each picture shown and the sound written by then; `then` runs
// in the player's thread after each. Empty when the clip does not open.
std::vector<Shown> PlayToTheEnd(TFFPlayer& player, const QString& clip, const QString& sound,
                                const std::function<void()>& then = {}) {
    std::mutex m;
    std::vector<Shown> shown;
    int ends = 0;
    player.OnState = [&](QObject*, TPlayState s) { ends += s == TPlayState::psEnd; };
    const auto sink = [&](std::shared_ptr<const TVideoPicture> pic) {
        const double handed = SoundWritten(sound);
        {
            std::lock_guard<std::mutex> lock(m);
            shown.push_back({FrameOf(*pic), pic->PTS, handed});
        }
        if (then) then();
    };
    if (!OpenWithSoundInFile(player, clip, sound, sink)) {
        ADD_FAILURE() << player.LastErrMsg().toStdString();
        return {};
    }
    EXPECT_TRUE(player.HasAudioOutput());
    EXPECT_TRUE(vel::test::PumpUntil([&] { return ends > 0; }, 60000));
    player.Stop(true);
    player.OnState = nullptr;
    return shown;
}

} // namespace

TEST(FrameSkip, DeliversOneInItsRatioAndAllWhileTheQueueIsFull) {
    struct Case {
        int late, full;
        int delivered;  // of 100 decoded
    } cases[] = {
        {0, 0, 100},
        {14, 0, 50},   // 1.05^14 = 1.98
        {28, 0, 25},   // 3.92
        {28, 14, 52},  // back down to 1.91
        {0, 5, 100},   // below 1: every picture, however full the queue was
    };
    for (const Case& c : cases) {
        TFrameSkip skip;
        for (int i = 0; i < c.late; ++i) skip.Late();
        for (int i = 0; i < c.full; ++i) skip.QueueFull();
        int n = 0;
        for (int i = 0; i < 100; ++i) n += skip.Deliver();
        EXPECT_NEAR(n, c.delivered, 1) << c.late << " late, " << c.full << " full";
    }
    TFrameSkip skip;
    for (int i = 0; i < 200; ++i) skip.QueueFull();
    EXPECT_DOUBLE_EQ(skip.Ratio(), 0.95);
    skip.Late();
    EXPECT_DOUBLE_EQ(skip.Ratio(), 0.95 * 1.05);  // from the floor, not from far below it
    for (int i = 0; i < 30; ++i) skip.Late();
    skip.Deliver();
    skip.Reset();  // a seek: the next picture and every one after it
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(skip.Deliver());
}

// Pictures at 30 a second against a sound clock that runs apart from the
// wall clock (SDL's dummy and file outputs run 1 % fast): each picture is
// timed as the one before it is shown, on time. The pictures follow the
// sound without ever falling a frame behind it, where the next picture is
// due at once and the one shown would be dropped; a sound clock a second
// away is caught up with at once.
TEST(FrameTimer, FollowsASoundClockThatRunsApartWithoutCatchingUp) {
    struct Case {
        double rate;     // sound seconds per wall second
        double offset;   // the sound's lead at the start, s
        int catchUps;    // pictures due with the one before them, of 900
    } cases[] = {
        {1.0, 0.0, 0},
        {1.01, 0.0, 0},
        {0.99, 0.0, 0},
        {1.0, 1.0, 30},  // a second behind: due at once until caught up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " offset " << c.offset);
        TFrameTimer timer;
        timer.Restart(100.0, 0.0);  // the first picture shown at wall time 100
        double shownAt = 100.0, shownPts = 0.0, worst = 0;
        int catchUps = 0;
        for (int i = 1; i <= 900; ++i) {
            const double pts = i / 30.0;
            const double now = shownAt;
            const double master = c.offset + (now - 100.0) * c.rate;
            const double target = timer.Target(pts, shownPts, master, now);
            if (target <= shownAt) ++catchUps;
            shownAt = std::max(target, shownAt);
            shownPts = pts;
            if (i > 60) worst = std::max(worst, std::fabs(pts - (c.offset + (shownAt - 100.0) * c.rate)));
        }
        EXPECT_EQ(catchUps, c.catchUps);
        EXPECT_LT(worst, 1 / 30.0) << "picture minus sound, s";
    }
}

// Every picture takes twice its time to show: a player that showed them all
// would fall behind its sound by half the clip. It drops pictures instead
// and stays with the sound, and still plays to the end.
TEST_F(PlayerTiming, APlayerSlowerThanItsClipDropsPicturesAndKeepsUpWithTheSound) {
    Decided decided;
    TFFPlayer player;
    decided.Attach(player);
    ASSERT_TRUE(Load(player));
    const std::vector<Shown> shown = PlayToTheEnd(player, File("starve.mkv"), File("starve.raw"), [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    });
    ASSERT_FALSE(shown.empty());
    for (size_t i = 1; i < shown.size(); ++i) ASSERT_GT(shown[i].frame, shown[i - 1].frame) << "at " << i;
    EXPECT_LT(shown.size(), 75u) << "of 100 pictures";
    EXPECT_GE(shown.back().frame, 95);
    // Once the sound has played for a second, while it lasts.
    double worst = 0;
    for (const Shown& s : shown)
        if (s.soundS > 1.0 && s.soundS < 4.0) worst = std::max(worst, std::fabs(s.pts / 1e6 - s.soundS));
    EXPECT_LT(worst, 0.5) << "picture minus sound, s";
    // Each picture let go, for its own lateness or by the skip that the
    // late pictures before it raised.
    decided.ExpectAccountedFor({}, 0, 99, 25, "a player slower than its clip");
}

// Pictures come at half their pace (FFmpeg's realtime filter holds each
// back), as from a decoder that cannot keep up: the picture cannot stay with
// the sound, but pictures keep being shown while it plays rather than every
// one being dropped for being far behind.
TEST_F(PlayerTiming, PicturesFromADecoderThatCannotKeepUpAreStillShown) {
    TFFPlayer player;
    player.VideoFilters = "realtime=speed=0.5";
    ASSERT_TRUE(Load(player));
    const std::vector<Shown> shown = PlayToTheEnd(player, File("starve.mkv"), File("slow.raw"));
    const auto whileSounding = std::count_if(shown.begin(), shown.end(), [](const Shown& s) {
        return s.soundS > 1.0 && s.soundS < 4.0;
    });
    EXPECT_GE(whileSounding, 5) << "of " << shown.size() << " shown";
}

// Whether SDL's file output holds any sound yet (silence is zeros).
bool SoundIn(const QString& file) {
    QFile f(file);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return c != 0; });
}

// The sound of a file with video starts with its first picture, even one
// that is slow to come (each picture scaled up to 4096 x 4096 and back):
// started before it, the picture would begin behind the sound and drop its
// next pictures to catch up. A video that gives no picture at all (every
// one filtered out) does not keep the sound back past its second.
TEST_F(PlayerTiming, TheSoundStartsWithTheFirstPicture) {
    struct Case {
        const char* filters;
        bool pictures;
    } cases[] = {{"scale=4096:4096,scale=64:48", true}, {"select=0", false}};
    for (const Case& c : cases) {
        const char* filters = c.filters;
        SCOPED_TRACE(filters);
        const QString sound = File("start.raw");
        TFFPlayer player;
        player.VideoFilters = filters;
        // However slow the first picture is to come (a slow machine, a
        // sanitizer): the order is what is checked, not how soon.
        if (c.pictures) player.SoundWaitsForPicture = 120;
        ASSERT_TRUE(Load(player));
        std::mutex m;
        std::vector<bool> heardBefore;  // per picture: sound in the output before it
        const auto sink = [&](std::shared_ptr<const TVideoPicture>) {
            const bool heard = SoundIn(sound);
            std::lock_guard<std::mutex> lock(m);
            heardBefore.push_back(heard);
        };
        ASSERT_TRUE(OpenWithSoundInFile(player, File("starve.mkv"), sound, sink)) << player.LastErrMsg().toStdString();
        EXPECT_TRUE(vel::test::PumpUntil([&] { return SoundIn(sound); }));
        if (c.pictures) {
            EXPECT_TRUE(vel::test::PumpUntil([&] {
                std::lock_guard<std::mutex> lock(m);
                return !heardBefore.empty();
            }));
        }
        player.Stop(true);
        std::lock_guard<std::mutex> lock(m);
        EXPECT_EQ(heardBefore.empty(), !c.pictures);
        if (!heardBefore.empty()) {
            EXPECT_FALSE(heardBefore[0]);
        }
    }
}

// Waiting 9.5 s for its next picture, the player is woken by a seek to it
// and shows it long before it would have been due (it does not wake every
// 0.1 s to look).
TEST_F(PlayerTiming, ASeekWakesAPlayerWaitingForAFarPicture) {
    FrameLog log;
    TFFPlayer player;
    player.AudioDriver = TAudioDriver::adDummy;
    ASSERT_TRUE(Load(player));
    ASSERT_TRUE(player.Open(File("far.mkv"), log.Sink())) << player.LastErrMsg().toStdString();
    // Once the second is shown the third has been timed (two are queued):
    // the player goes from showing the second straight to waiting.
    ASSERT_TRUE(vel::test::PumpUntil([&] { return log.Count() >= 2; }));
    player.Seek(9'580'000, 0, false);
    EXPECT_TRUE(vel::test::PumpUntil([&] { return log.Count() >= 3; }, 8000)) << "not before it was due";
    player.Stop(true);
    EXPECT_EQ(log.Frames(), (std::vector<int>{0, 1, 2}));
}

// A picture the scaler refuses to make comes black, not holding the pixels
// of the picture shown before it in the same buffer.
TEST_F(PlayerTiming, APictureThatCannotBeConvertedIsBlack) {
    TFFPlayer player;
    player.AudioDriver = TAudioDriver::adDummy;
    ASSERT_TRUE(Load(player));
    std::mutex m;
    std::vector<std::vector<uint8_t>> shown;  // each picture's rows, without the row ends
    const auto sink = [&](std::shared_ptr<const TVideoPicture> pic) {
        std::vector<uint8_t> rows;
        for (int y = 0; y < pic->Height; ++y) {
            const uint8_t* row = pic->Bits.data() + size_t(y) * size_t(pic->Stride);
            rows.insert(rows.end(), row, row + size_t(pic->Width) * 4);
        }
        std::lock_guard<std::mutex> lock(m);
        shown.push_back(std::move(rows));
    };
    const auto count = [&] {
        std::lock_guard<std::mutex> lock(m);
        return shown.size();
    };
    ASSERT_TRUE(player.Open(File("white.mkv"), sink, true)) << player.LastErrMsg().toStdString();
    ASSERT_TRUE(vel::test::PumpUntil([&] { return count() >= 1; }));
    // Two scaling methods at once: the scaler makes no context for them.
    // Read by the player only for the picture the step asks for.
    player.SwsFlags = SWS_BICUBIC | SWS_BILINEAR;
    player.StepToNextFrame();
    ASSERT_TRUE(vel::test::PumpUntil([&] { return count() >= 2; }));
    player.Stop(true);
    std::lock_guard<std::mutex> lock(m);
    ASSERT_EQ(shown[0].size(), size_t(64) * 16 * 4);
    EXPECT_GT(*std::min_element(shown[0].begin(), shown[0].end()), 200);  // white
    EXPECT_EQ(shown[1], std::vector<uint8_t>(shown[0].size(), 0));
}

// Seeks while the sound plays: the pictures after the seek's are all shown.
// None is timed against the sound clock of before the seek (the clock is
// kept per seek), which runs on while the seek's picture is decoded from
// its key picture; and the sound of the seek starts with its picture (that
// hold is guarded more surely by NoPictureIsLeftOutWhateverTheSound).
TEST_F(PlayerTiming, PicturesAfterASeekWhilePlayingAreAllShown) {
    const FirstOnTheCpu first;
    FrameLog log;
    Decided decided;
    TFFPlayer player;
    decided.Attach(player);
    ASSERT_TRUE(Load(player));
    ASSERT_TRUE(OpenWithSoundInFile(player, File("seek.mp4"), File("seek.raw"), decided.Sink(log.Sink())))
        << player.LastErrMsg().toStdString();
    ASSERT_TRUE(player.HasAudioOutput());
    ASSERT_TRUE(vel::test::PumpUntil([&] { return log.Count() >= 5; }));
    const int targets[] = {120, 30, 160, 72, 23, 101};  // frames, most of them well past a key picture
    for (int target : targets) {
        SCOPED_TRACE(target);
        const size_t before = log.Count();
        const Decided::Mark m = decided.Here(true);
        player.Seek(int64_t(target) * 40'000, 0, true);
        ASSERT_TRUE(vel::test::PumpUntil([&] { return decided.Reached(m, target, target + 10, 25); }));
        ASSERT_TRUE(vel::test::PumpUntil([&] {
            const auto f = log.Frames(before);
            return std::find(f.begin(), f.end(), target) != f.end();
        })) << "the seek's picture was not shown";
        decided.Expect(m, target, target + 10, 25, "after a seek while playing");
    }
    player.Stop(true);
    decided.ExpectShownReachedTheSink("seeks while playing");
}

// Played behind the sound (pictures come at half their pace), pictures are
// let go; paused, each step then shows the very next picture, not the next
// one that happened to be decoded.
TEST_F(PlayerTiming, StepsAfterAPlayBehindTheSoundShowTheNextPicture) {
    const QString sound = File("steps.raw");
    FrameLog log;
    TFFPlayer player;
    player.VideoFilters = "realtime=speed=0.5";
    ASSERT_TRUE(Load(player));
    const auto shown = [&] { return log.Frames(); };
    ASSERT_TRUE(OpenWithSoundInFile(player, File("bframes.mkv"), sound, log.Sink()))
        << player.LastErrMsg().toStdString();
    ASSERT_TRUE(vel::test::PumpUntil([&] { return SoundWritten(sound) > 1.5; }));
    player.Pause();
    // Whatever was on its way when the pause came.
    size_t settled = 0;
    while (settled != shown().size()) {
        settled = shown().size();
        vel::test::PumpUntil([] { return false; }, 300);
    }
    const std::vector<int> played = shown();
    ASSERT_GE(played.size(), 2u);
    ASSERT_LT(played.size(), size_t(played.back()) + 1) << "nothing was let go";
    // The picture the steps go on from: the last shown (one late on its way
    // to the sink is still that one).
    int at = int(std::llround(double(player.CurrentPTS()) / 40'000));
    for (int step = 1; step <= 5; ++step) {
        const size_t before = shown().size();
        player.StepToNextFrame();
        ASSERT_TRUE(vel::test::PumpUntil([&] { return shown().size() > before && shown().back() != at; }))
            << "step " << step;
        EXPECT_EQ(shown().back(), at + 1) << "step " << step << " after " << ::testing::PrintToString(played);
        at = shown().back();
    }
    player.Stop(true);
}

// Behind the sound, the decoder leaves out the B pictures, which no other
// picture refers to: once the player has fallen behind, the pictures shown
// are key and P pictures.
TEST_F(PlayerTiming, BehindTheSoundTheDecoderLeavesOutPicturesNoneRefersTo) {
    Decided decided;
    TFFPlayer player;
    decided.Attach(player);
    player.VideoFilters = "realtime=speed=0.5";  // pictures come at half their pace
    ASSERT_TRUE(Load(player));
    const std::vector<Shown> shown = PlayToTheEnd(player, File("bframes.mkv"), File("nonref.raw"));
    std::vector<int> late, bLate;  // shown once the sound has played a second
    for (const Shown& s : shown) {
        if (s.soundS < 1.0) continue;
        late.push_back(s.frame);
        if ((s.frame % 25) % 3 != 0) bLate.push_back(s.frame);
    }
    ASSERT_GE(late.size(), 5u);
    EXPECT_LE(bLate.size(), 1u) << "B pictures " << ::testing::PrintToString(bLate) << " of "
                                << ::testing::PrintToString(late);
    // Those left out are noted as such, and only they: each once, where
    // late pictures had raised the skip.
    decided.ExpectAccountedFor({}, 0, 99, 25, "a decoder behind the sound");
    const auto all = decided.log->Pictures();
    EXPECT_GT(std::count_if(all.begin(), all.end(), [](const TPictureDecision& d) {
                  return d.Kind == TPictureDecision::pdDiscarded;
              }),
              0)
        << "none noted as left out by the decoder";
}

// A seek while the sound plays: the sound waits, silent, while the seek's
// picture is decoded from its key picture (here at its own pace, 0.4 s to
// 0.6 s), and starts with it.
TEST_F(PlayerTiming, TheSoundWaitsForASeeksPicture) {
    const QString sound = File("seekwait.raw");
    TFFPlayer player;
    player.VideoFilters = "realtime";
    player.SoundWaitsForPicture = 120;  // the order is checked, not how soon
    ASSERT_TRUE(Load(player));
    std::mutex m;
    int wanted = -1;          // the seek's picture
    qint64 soundAtIt = -1;    // bytes of sound written when it came
    const auto sink = [&](std::shared_ptr<const TVideoPicture> pic) {
        const qint64 written = SoundBytes(sound);
        std::lock_guard<std::mutex> lock(m);
        if (FrameOf(*pic) == wanted && soundAtIt < 0) soundAtIt = written;
    };
    ASSERT_TRUE(OpenWithSoundInFile(player, File("seek.mp4"), sound, sink)) << player.LastErrMsg().toStdString();
    ASSERT_TRUE(vel::test::PumpUntil([&] { return SoundWritten(sound) > 0.3; }));
    for (const int target : {115, 40, 160}) {  // 15, 15 and 10 pictures past a key picture
        SCOPED_TRACE(target);
        {
            std::lock_guard<std::mutex> lock(m);
            wanted = target;
            soundAtIt = -1;
        }
        const qint64 atSeek = SoundBytes(sound);
        player.Seek(int64_t(target) * 40'000, 0, false);
        ASSERT_TRUE(vel::test::PumpUntil([&] {
            std::lock_guard<std::mutex> lock(m);
            return soundAtIt >= 0;
        }));
        QFile f(sound);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        // SDL may have had two buffers of the sound before the seek on their way.
        const qint64 from = atSeek + 2 * 4096;
        std::lock_guard<std::mutex> lock(m);
        ASSERT_GT(soundAtIt, from + 4096) << "the seek's picture came too soon to tell";
        const QByteArray between = all.mid(from, soundAtIt - from);
        EXPECT_TRUE(std::all_of(between.begin(), between.end(), [](char c) { return c == 0; }))
            << "sound while the seek's picture was decoded";
    }
    player.Stop(true);
}

// Paused in the sound and sought into the silence after it: played on, not
// a sample of the sound from before the seek is heard (nor timed against).
TEST_F(PlayerTiming, AfterAPausedSeekNoSoundFromBeforeItPlays) {
    const QString sound = File("pausedseek.raw");
    Decided decided;
    TFFPlayer player;
    decided.Attach(player);
    ASSERT_TRUE(Load(player));
    const auto sink = [](std::shared_ptr<const TVideoPicture>) {};
    ASSERT_TRUE(OpenWithSoundInFile(player, File("quiet2s.mkv"), sound, sink)) << player.LastErrMsg().toStdString();
    ASSERT_TRUE(vel::test::PumpUntil([&] { return SoundIn(sound) && SoundWritten(sound) > 0.5; }));
    player.Pause();
    player.Seek(3'000'000, 0, true);
    // Paused, SDL writes silence: once three buffers of it are in the file,
    // what was handed over before the pause (a buffer under way, another
    // in the file's stdio buffer) is in it too.
    const qint64 atSeek = SoundBytes(sound);
    ASSERT_TRUE(vel::test::PumpUntil([&] { return SoundBytes(sound) >= atSeek + 3 * 4096; }));
    const qint64 atResume = SoundBytes(sound);
    const size_t soundsBefore = decided.log->Sounds().size();
    player.Resume();
    ASSERT_TRUE(vel::test::PumpUntil([&] { return SoundBytes(sound) > atResume + 176400 * 2 / 5; }));
    player.Stop(true);
    QFile f(sound);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll().mid(atResume);
    const auto loud = std::find_if(after.begin(), after.end(), [](char c) { return c != 0; });
    EXPECT_EQ(loud, after.end()) << "sound " << (loud - after.begin()) << " bytes after the resume";
    // Nor handed over, nor set as the clock.
    const auto sounds = decided.log->Sounds();
    for (size_t i = soundsBefore; i < sounds.size(); ++i) {
        if (!std::isnan(sounds[i].FirstPts)) EXPECT_GE(sounds[i].FirstPts, 2.99) << "sound handed over, s";
        if (!std::isnan(sounds[i].Clock)) EXPECT_GE(sounds[i].Clock, 2.9) << "sound clock, s";
    }
}

// Sound at a low sample rate (an output buffer of 1024 samples lasts 128 ms
// at 8 kHz, four pictures), starting after the first picture or ending
// half-way, with holes in its time stamps (files joined without
// re-encoding, a sound that dropped out for a second), or with time stamps
// that wobble: no picture is left out at the play from the open, after a
// seek while playing, or after a resume; the pictures after the sound's end
// keep their own pace; the holes, and only they, are played as silence.
TEST_F(PlayerTiming, NoPictureIsLeftOutWhateverTheSound) {
    const FirstOnTheCpu first;
    struct Case {
        const char* file;
        int fps, frames;
        double soundEnd;      // s
        double holes;         // s of silence in the sound's time stamps
    } cases[] = {{"mono8k.mov", 30, 120, 4, 0},      {"mono16k.mp4", 30, 120, 4, 0},
                 {"late.mp4", 30, 120, 4, 0},        {"halfsound.mp4", 30, 120, 2, 0},
                 {"joined.mkv", 30, 225, 7.4, 0.14}, {"joined.mp4", 30, 225, 7.4, 0.14},
                 {"dropout.mkv", 24, 144, 6, 1},     {"wobble.mkv", 25, 100, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string name = c.file;
        int ends = 0;
        Decided decided;
        TFFPlayer player;
        player.AudioDriver = TAudioDriver::adDummy;
        player.OnState = [&](QObject*, TPlayState s) { ends += s == TPlayState::psEnd; };
        decided.Attach(player);
        ASSERT_TRUE(Load(player));
        ASSERT_TRUE(player.Open(File(c.file), decided.Sink())) << player.LastErrMsg().toStdString();
        ASSERT_TRUE(player.HasAudioOutput());
        // From the open to the end: every picture, in turn.
        ASSERT_TRUE(vel::test::PumpUntil([&] { return ends > 0; }, 60000));
        decided.Expect({}, 0, c.frames - 1, c.fps, name + " played from the open");
        double filled = 0;
        for (const TSoundDecision& d : decided.log->Sounds()) filled += d.Filled;
        EXPECT_NEAR(filled, c.holes, 0.03) << "s of silence for holes in the sound";
        decided.ExpectSoundClockWithTheSound(name);
        // Once the sound has ended, the pictures keep their own time: no
        // sound clock standing at its end to follow.
        for (const TPictureDecision& d : decided.log->Pictures())
            if (d.Kind == TPictureDecision::pdTimed && d.Pos > (c.soundEnd + 0.3) * 1e6)
                EXPECT_TRUE(std::isnan(d.Sound)) << "picture at " << d.Pos / 1e6 << " s timed against sound at "
                                                 << d.Sound << " s";
        // Seeks while playing, and a pause and resume: the 8 pictures after each.
        player.Resume();
        for (const int target : {0, 95, 50, 20}) {
            SCOPED_TRACE(target);
            const Decided::Mark m = decided.Here(true);
            player.Seek(target == 0 ? 0 : int64_t(target) * 1'000'000 / c.fps + 1, 0, true);
            const int last = std::min(target + 8, c.frames - 1);
            ASSERT_TRUE(vel::test::PumpUntil([&] { return decided.Reached(m, target, last, c.fps); }));
            decided.Expect(m, target, last, c.fps, name + " after a seek while playing");
        }
        // Paused just before a picture is due (the one shown has been on the
        // screen for most of its time), and resumed.
        player.Seek(int64_t(30) * 1'000'000 / c.fps + 1, 0, true);
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            const Decided::Mark m = decided.Here();
            const size_t before = m.at;
            ASSERT_TRUE(vel::test::PumpUntil(
                [&] {
                    const auto all = decided.log->Pictures();
                    return std::any_of(all.begin() + long(before), all.end(), [](const TPictureDecision& d) {
                        return d.Kind == TPictureDecision::pdShown;
                    });
                },
                20000, std::chrono::milliseconds(0)));
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 * 3 / 4 / c.fps));
            PauseAndResume(player, decided, c.fps, name + " after a resume", m);
        }
        player.Stop(true);
        player.OnState = nullptr;
        decided.ExpectShownReachedTheSink(name);
    }
}

// A sound output whose clock runs apart from the wall clock, as every sound
// card's does a little: SDL's file output taking each 1024-sample buffer of
// 8 kHz sound (128 ms) after 120 ms, 6 % fast, or after 132 ms, 3 % slow (a
// loaded machine makes either slower, by 3 % under ThreadSanitizer). Over
// the 4 s clip the two clocks part by several frames; the pictures follow
// the sound, each second of them within a frame of it.
TEST_F(PlayerTiming, PicturesFollowASoundOutputThatRunsFastOrSlow) {
    const FirstOnTheCpu first;
    struct Case {
        const char* name;
        const char* paceMs;
        bool slow;
        const char* sound;
    } cases[] = {{"fast", "120", false, "pacefast.raw"}, {"slow", "132", true, "paceslow.raw"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string what = std::string("a sound output running ") + c.name;
        Decided decided;
        decided.first = 0;
        int ends = 0;
        TFFPlayer player;
        player.OnState = [&](QObject*, TPlayState s) { ends += s == TPlayState::psEnd; };
        decided.Attach(player);
        ASSERT_TRUE(Load(player));
        ASSERT_TRUE(OpenWithSoundInFile(player, File("ramp8k.mkv"), File(c.sound),
                                        decided.Sink(), c.paceMs))
            << player.LastErrMsg().toStdString();
        ASSERT_TRUE(player.HasAudioOutput());
        ASSERT_TRUE(vel::test::PumpUntil([&] { return ends > 0; }, 60000));
        player.Stop(true);
        player.OnState = nullptr;
        decided.Expect({}, 0, 99, 25, what);
        decided.ExpectShownReachedTheSink(what);
        // The sound clock as the output kept it: set at each buffer it took.
        std::vector<std::pair<double, double>> clock;  // wall s, sound s
        for (const TSoundDecision& d : decided.log->Sounds())
            if (!d.Held && !std::isnan(d.Clock)) clock.emplace_back(d.At, d.Clock);
        ASSERT_GE(clock.size(), 20u);
        const double span = clock.back().first - clock.front().first;
        const double pace = (clock.back().second - clock.front().second) / span;
        std::printf("[ pace     ] %s: %.3f times the wall clock's pace over %.2f s\n", what.c_str(), pace, span);
        // A slow machine only makes the slow output slower: the clocks part.
        if (c.slow) ASSERT_GT((1 - pace) * span, 2 / 25.0) << "the sound output kept the wall clock's pace";
        const auto soundAt = [&](double t) {
            const auto after = std::upper_bound(clock.begin(), clock.end(), std::make_pair(t, double(INFINITY)));
            if (after == clock.begin() || after == clock.end()) return double(NAN);
            const auto& a = *(after - 1);
            const auto& b = *after;
            return a.second + (b.second - a.second) * (t - a.first) / (b.first - a.first);
        };
        // Picture minus sound as each picture came on the screen, by the second of the clip.
        std::map<int, std::vector<double>> apart;
        for (const TPictureDecision& d : decided.log->Pictures()) {
            if (d.Kind != TPictureDecision::pdShown) continue;
            const double sound = soundAt(d.At);
            if (!std::isnan(sound)) apart[int(d.Pos / 1'000'000)].push_back(d.Pos / 1e6 - sound);
        }
        ASSERT_GE(apart.size(), 3u);
        for (auto& [second, v] : apart) {
            std::sort(v.begin(), v.end());
            const double median = v[v.size() / 2];
            std::printf("[ pace     ] %s, second %d: picture minus sound %+.4f s\n", what.c_str(), second, median);
            EXPECT_LT(std::fabs(median), 1 / 25.0) << what << ": picture minus sound (s) in the median of second "
                                                   << second << ", " << v.size() << " pictures";
        }
    }
}

// Paused half-way through a picture that stays 0.5 s, and resumed: the
// picture's time on the screen before the pause is not counted twice (the
// picture clock goes on from the picture, and the sound starts with it), so
// the pictures after it are not timed against a sound ahead of them.
TEST_F(PlayerTiming, AResumeInALongPictureLeavesNoneOut) {
    const FirstOnTheCpu first;
    Decided decided;
    decided.first = 0;
    decided.frameOf = [](int64_t pos, double fps) {  // 0.5 s later from picture 46 on
        return int(std::lround(double(pos >= 1'520'000 ? pos - 500'000 : pos) * fps / 1e6));
    };
    TFFPlayer player;
    player.AudioDriver = TAudioDriver::adDummy;
    decided.Attach(player);
    ASSERT_TRUE(Load(player));
    ASSERT_TRUE(player.Open(File("longpicture.mp4"), decided.Sink())) << player.LastErrMsg().toStdString();
    ASSERT_TRUE(player.HasAudioOutput());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const Decided::Mark m = decided.Here(true);
        player.Seek(40 * 1'000'000 / 30 + 1, 0, true);
        // Picture 45 shown, or let go on a slow machine: either way the
        // screen stays on one picture for half a second.
        ASSERT_TRUE(vel::test::PumpUntil([&] { return decided.Reached(m, 45, 45, 30); }, 20000,
                                         std::chrono::milliseconds(0)));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        PauseAndResume(player, decided, 30, "after a resume in the long picture", m);
    }
    player.Stop(true);
    decided.ExpectShownReachedTheSink("a resume in the long picture");
}

// Pictures that end before the sound: after a seek into the sound alone,
// or a pause and resume there, the sound is heard at once, not after
// silence lined up with the clock of the last picture.
TEST_F(PlayerTiming, WhereOnlySoundIsLeftItIsHeardAtOnce) {
    const QString sound = File("soundonly.raw");
    Decided decided;
    TFFPlayer player;
    decided.Attach(player);
    ASSERT_TRUE(Load(player));
    ASSERT_TRUE(OpenWithSoundInFile(player, File("shortpictures.mp4"), sound, [](std::shared_ptr<const TVideoPicture>) {}))
        << player.LastErrMsg().toStdString();
    ASSERT_TRUE(player.HasAudioOutput());
    ASSERT_TRUE(vel::test::PumpUntil([&] { return SoundWritten(sound) > 0.5; }));
    // The silence (s) put before the sound to line it up with a picture, in
    // the buffers from the first after `from` that SDL took while playing,
    // up to the first with sound; false until that one came.
    const auto linedSilence = [&](size_t from, double& silence) {
        const auto all = decided.log->Sounds();
        silence = 0;
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i].Held) continue;  // waiting for the seek's picture
            if (all[i].Padded > 0) silence += double(all[i].Padded) / all[i].BytesPerSec;
            if (!std::isnan(all[i].FirstPts)) return true;
        }
        return false;
    };
    double silence = 0;
    size_t from = decided.log->Sounds().size();
    player.Seek(2'500'000, 0, false);
    ASSERT_TRUE(vel::test::PumpUntil([&] { return linedSilence(from, silence); })) << "no sound after the seek";
    EXPECT_EQ(silence, 0) << "s of silence after the seek's picture";

    // A little further into the sound alone, paused and resumed.
    ASSERT_TRUE(vel::test::PumpUntil([&] { return player.CurrentPTS() > 2'700'000 || SoundWritten(sound) > 2; }));
    player.Pause();
    vel::test::PumpUntil([] { return false; }, 200);
    from = decided.log->Sounds().size();
    player.Resume();
    ASSERT_TRUE(vel::test::PumpUntil([&] { return linedSilence(from, silence); })) << "no sound after the resume";
    EXPECT_EQ(silence, 0) << "s of silence after the resume";
    player.Stop(true);
}

// The sound heard goes with the picture shown: after a seek while playing,
// the sound of the seek's picture is heard when the picture is on the
// screen, and the sound clock the pictures follow is the sound heard. Heard
// is one output buffer after the buffer was handed to SDL (the buffer a
// device plays while this one is filled); at 8 kHz a buffer lasts 128 ms,
// three pictures. Judged on the sound SDL wrote, whose samples tell their
// time, against what the player decided for each buffer.
TEST_F(PlayerTiming, TheSoundHeardAfterASeekGoesWithItsPicture) {
    constexpr int kTarget = 60;  // 2.4 s, 10 pictures past a key picture
    const QString sound = File("ramp.raw");
    Decided decided;
    decided.first = 0;
    TFFPlayer player;
    decided.Attach(player);
    ASSERT_TRUE(Load(player));
    ASSERT_TRUE(OpenWithSoundInFile(player, File("ramp8k.mkv"), sound, [](std::shared_ptr<const TVideoPicture>) {},
                                    "128"))
        << player.LastErrMsg().toStdString();
    ASSERT_TRUE(player.HasAudioOutput());
    ASSERT_TRUE(vel::test::PumpUntil([&] { return SoundBytes(sound) > 8000 * 4 / 2; }));
    const Decided::Mark m = decided.Here(true);
    player.Seek(int64_t(kTarget) * 40'000, 0, false);
    // Six buffers with sound of the seek.
    const auto seekSound = [&] {
        std::vector<TSoundDecision> v;
        for (const TSoundDecision& d : decided.log->Sounds())
            if (d.Serial > m.serial && !std::isnan(d.FirstPts)) v.push_back(d);
        return v;
    };
    ASSERT_TRUE(vel::test::PumpUntil([&] { return seekSound().size() >= 6; }));
    player.Stop(true);
    const std::vector<TSoundDecision> sounds = decided.log->Sounds(), seek = seekSound();
    const std::vector<TPictureDecision> pictures = decided.log->Pictures();
    QFile f(sound);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // The time a sample of the output stands for (its left channel).
    const auto timeAt = [&](qint64 i) {
        const int16_t v = int16_t(uint16_t(uint8_t(all[i])) | uint16_t(uint8_t(all[i + 1])) << 8);
        return v / 32768.0 * 8 - 0.1;
    };
    // SDL writes silence of its own before the first buffer it asks for:
    // the buffers handed over start that far into the output.
    const auto firstSound = std::find_if(sounds.begin(), sounds.end(), [](const TSoundDecision& d) {
        return !std::isnan(d.FirstPts);
    });
    ASSERT_NE(firstSound, sounds.end());
    qint64 firstByte = 0;
    while (firstByte < all.size() && all[firstByte] == 0) ++firstByte;
    const qint64 shift = firstByte - (firstSound->Bytes + firstSound->FirstAt);
    ASSERT_GE(shift, 0);
    ASSERT_EQ(shift % firstSound->Len, 0) << "not a whole buffer of SDL's own silence";
    // The seek's picture, shown out of time: the picture clock is its time from then.
    const auto shown = std::find_if(pictures.begin() + long(m.at), pictures.end(), [&](const TPictureDecision& d) {
        return d.Kind == TPictureDecision::pdShown && d.Serial > m.serial;
    });
    ASSERT_NE(shown, pictures.end());
    EXPECT_EQ(decided.Frame(*shown, 25), kTarget);
    const double tolerance = 0.002;  // a sample's time, and the ramp's steps
    for (size_t k = 0; k < seek.size(); ++k) {
        SCOPED_TRACE(k);
        const TSoundDecision& d = seek[k];
        const double buffer = double(d.Len) / d.BytesPerSec;
        const qint64 at = shift + d.Bytes + d.FirstAt;
        ASSERT_LT(at + 1, all.size());
        // What the player put there is the sound it meant to.
        EXPECT_NEAR(timeAt(at), d.FirstPts, tolerance);
        // The clock: the sound of the buffer's start, heard a buffer after it was handed over.
        EXPECT_NEAR(d.Clock, timeAt(at) - double(d.FirstAt) / d.BytesPerSec - buffer, tolerance)
            << "sound clock minus the sound heard, s";
        if (k == 0) {
            // The first sound of the seek is heard with the picture clock of then,
            // which is the clock of a picture of the seek as it was shown.
            const double heard = buffer + double(d.FirstAt) / d.BytesPerSec;
            EXPECT_NEAR(timeAt(at), d.Picture + heard, tolerance) << "sound minus picture, s";
            EXPECT_TRUE(std::any_of(pictures.begin(), pictures.end(), [&](const TPictureDecision& e) {
                return e.Serial == shown->Serial && (e.Kind == TPictureDecision::pdShown || e.Kind == TPictureDecision::pdLate) &&
                       std::fabs(e.Pos / 1e6 + (d.At - e.At) - d.Picture) < 0.001;
            })) << "lined up with a picture clock " << d.Picture << " s that no picture set";
        }
    }
}
