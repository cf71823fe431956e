/*
 * Test helpers that build small video clips with the ffmpeg command-line tool, read their picture
 * time stamps back with ffprobe, and recover frame numbers from decoded pixels. Both tools run as
 * child processes in a given folder, which also holds their outputs and error files. The clip
 * recipes draw each frame's number into its pictures, either as a grey level or as eight
 * black-and-white bands, and the two decoders here turn pixels back into that number. The scaler
 * probe separately measures how far a scale writes into a destination buffer.
 */
#include "video_fixtures.h"
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <cmath>
#include "video/engine/ff_loader.h"

namespace vel::test {

namespace {

// Runs program with args in folder, its standard output to outFile (or with
// its errors), its errors to errFile; empty on success, else its errors.
QString Spawn(const char* program, const QStringList& args, const QString& folder, const QString& outFile,
              const QString& errFile) {
    // posix_spawn rather than QProcess: Qt starts children in a way that
    // leaves ThreadSanitizer blind to the parent's later locking.
    QStringList all = QStringList{program} + args;
    // argv points into these byte arrays, so bytes must stay alive until posix_spawnp returns;
    // argv is only built once bytes is complete, so no later growth moves them.
    std::vector<QByteArray> bytes;
    for (const QString& a : all) bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    // exec-style argument lists must end with a null pointer.
    argv.push_back(nullptr);
    const QByteArray err = QFile::encodeName(errFile);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(folder).constData());
    // Descriptor 2 is opened and truncated first, so the errors file only holds this run's output.
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // With no output file, standard output is duplicated onto the already opened descriptor 2, so
    // both streams land in errFile; this relies on the open action coming before the dup2.
    if (outFile.isEmpty())
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, QFile::encodeName(outFile).constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawnp searches PATH for the program and reports failure through its return value.
    const int r = posix_spawnp(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) return QStringLiteral("%1 did not start").arg(program);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Only a normal exit with code 0 counts as success; a child killed by a signal is a failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return QString();
    QFile f(errFile);
    const QString out = f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    // An empty or unreadable errors file still yields a non-empty message, so callers can treat
    // any non-empty result as failure.
    return out.isEmpty() ? QStringLiteral("%1 failed").arg(program) : out;
}

} // namespace

QString RunFfmpeg(const QString& folder, const QStringList& args) {
    // Every ffmpeg run in a folder shares and overwrites the same errors file; -y lets a rerun
    // replace existing outputs.
    return Spawn("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + args, folder, QString(),
                 folder + "/ffmpeg-errors.txt");
}

// Returns the first video stream's packet time stamps in microseconds, sorted, or an empty vector
// on any failure.
std::vector<int64_t> VideoPictureTimes(const QString& file) {
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    // The output is named after the clip, so clips in one folder don't overwrite each other's
    // times.
    const QString out = folder + "/" + info.fileName() + ".times";
    const QString err = Spawn("ffprobe",
                              {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts",
                               "-of", "csv=p=0", info.fileName()},
                              folder, out, folder + "/ffprobe-errors.txt");
    std::vector<int64_t> pts;
    QFile f(out);
    if (!err.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
    // The stream's time base, to turn its time stamps into microseconds.
    const QString tbFile = out + ".tb";
    if (!Spawn("ffprobe",
               {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=time_base", "-of", "csv=p=0",
                info.fileName()},
               folder, tbFile, folder + "/ffprobe-errors.txt")
             .isEmpty())
        return {};
    QFile tb(tbFile);
    if (!tb.open(QIODevice::ReadOnly)) return {};
    // The time base is a fraction such as "1/15360".
    const QStringList frac = QString::fromLatin1(tb.readAll()).trimmed().split('/');
    if (frac.size() != 2) return {};
    const int64_t num = frac[0].toLongLong(), den = frac[1].toLongLong();
    // Zero or negative parts are rejected, which also rules out dividing by zero below.
    if (num <= 0 || den <= 0) return {};
    for (const QByteArray& line : f.readAll().split('\n')) {
        bool ok = false;
        const int64_t t = line.trimmed().toLongLong(&ok);
        // Example: t=512 with time base 1/15360 gives (1,024,000,000+15,360)/30,720 = 33333,
        // matching 33333.3 µs rounded. Lines that don't parse, such as blanks, are skipped.
        if (ok) pts.push_back((2 * t * num * 1'000'000 + den) / (2 * den));  // to the nearest
    }
    // Packets come in decode order, which differs from presentation order once B-frames exist.
    std::sort(pts.begin(), pts.end());
    return pts;
}

// Luma grows by 8 per frame and by 1 for every 8 columns across the picture.
QString NumberedSource(int width, int height, int fps, double seconds) {
    return QStringLiteral("nullsrc=s=%1x%2:r=%3:d=%4,format=yuv420p,geq=lum='16+8*N+X/8':cb=128:cr=128")
        .arg(width)
        .arg(height)
        .arg(fps)
        .arg(seconds);
}

// Every pixel of frame N has luma 16+4*N; FrameNumberOfGrey inverts this.
QString FlatNumberedSource(int width, int height, int fps, double seconds) {
    return QStringLiteral("nullsrc=s=%1x%2:r=%3:d=%4,format=yuv420p,geq=lum='16+4*N':cb=128:cr=128")
        .arg(width)
        .arg(height)
        .arg(fps)
        .arg(seconds);
}

// Frame number N+first is drawn as 8 vertical bands, where band k=floor(X*8/W) shows bit k as 235
// if set and 16 if not. Example: number 5 (binary 101) lights bands 0 and 2. The backslashes
// escape commas inside the filter graph.
QString BlockNumberedSource(int width, int height, int fps, double seconds, int first) {
    return QStringLiteral("nullsrc=s=%1x%2:r=%3:d=%4,format=yuv420p,"
                          "geq=lum='if(mod(floor((N+%5)/pow(2\\,floor(X*8/W)))\\,2)\\,235\\,16)':cb=128:cr=128")
        .arg(width)
        .arg(height)
        .arg(fps)
        .arg(seconds)
        .arg(first);
}

// Reads the middle row and samples the centre of each band, at x=(2b+1)*width/16; for width 160
// that is 10, 30 … 150. Byte 1 of a BGRA pixel is green, which is high for band level 235 and low
// for 16. Only 8 bits are read, so numbers wrap at 256.
int FrameNumberOfBlocks(const unsigned char* bgra, int width, int height, int stride) {
    if (!bgra || width < 16 || height < 1) return -1;
    const unsigned char* row = bgra + size_t(height / 2) * size_t(stride);
    int n = 0;
    for (int b = 0; b < 8; ++b) {
        const int x = (2 * b + 1) * width / 16;
        if (row[size_t(x) * 4 + 1] >= 128) n |= 1 << b;
    }
    return n;
}

std::vector<SeekClip> SeekClips() {
    const QString src = BlockNumberedSource(160, 96, SeekClipFps, 4);
    const QStringList in = {"-f", "lavfi", "-i", src};
    // A fixed 30-frame group with scene-cut detection off puts keyframes at known frames.
    const QStringList x264 = {"-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-keyint_min", "30",
                              "-sc_threshold", "0"};
    // -itsoffset applies to the input after it, delaying the picture 21 ms against the sound.
    const QStringList late = QStringList{"-itsoffset", "0.021"} + in;
    const QStringList sine = {"-f", "lavfi", "-i", "sine=frequency=440:duration=4"};
    // -bf 2 adds B-frames so decode and presentation order differ; -output_ts_offset 10 shifts
    // offset.ts's time stamps by ten seconds.
    return {
        {"h264.mp4", in + x264 + QStringList{"-bf", "2", "h264.mp4"}},
        {"hevc.mkv", in + QStringList{"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                      "log-level=error:keyint=30:min-keyint=30:scenecut=0", "hevc.mkv"}},
        {"vp9.webm", in + QStringList{"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-g", "30",
                                      "vp9.webm"}},
        {"offset.ts", in + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=4"} + x264 +
                          QStringList{"-c:a", "mp2", "-output_ts_offset", "10", "offset.ts"}},
        {"h264-10bit.mp4", in + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le",
                                            "-g", "1000", "h264-10bit.mp4"}},
        // With sound, in every container; where the container keeps it, the
        // sound starts a few milliseconds before the picture.
        {"sound-vp9.webm", late + sine + QStringList{"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                                                     "-g", "30", "-c:a", "libopus", "sound-vp9.webm"}},
        {"sound-h264.mkv", late + sine + QStringList{"-i", "subtitle.srt", "-map", "0", "-map", "1", "-map", "2"} +
                               x264 + QStringList{"-bf", "2", "-c:a", "aac", "-c:s", "srt", "sound-h264.mkv"}},
        {"sound-h264.mp4", in + sine + x264 + QStringList{"-bf", "2", "-c:a", "aac", "sound-h264.mp4"}},
        {"sound-mpeg4.avi", in + sine + QStringList{"-c:v", "mpeg4", "-g", "30", "-q:v", "2", "-c:a", "pcm_s16le",
                                                    "sound-mpeg4.avi"}},
        {"sound-h264.ts", late + sine + x264 + QStringList{"-c:a", "mp2", "sound-h264.ts"}},
    };
}

// The very large -sc_threshold suppresses extra keyframes at scene changes, and -packetsize 256
// sets the small packets.
SeekClip ProgramStreamClip() {
    // Small packets: each picture has its time stamp, as a camera's larger
    // pictures have. Its time stamps after a seek are FFmpeg's guess, at
    // times half a picture off: it is not one of the exact seek clips.
    return {"sound-mpeg2.mpg",
            QStringList{"-f", "lavfi", "-i", BlockNumberedSource(160, 96, SeekClipFps, 4), "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=4", "-c:v", "mpeg2video", "-g", "30", "-sc_threshold",
                        "1000000000", "-c:a", "mp2", "-packetsize", "256", "sound-mpeg2.mpg"}};
}

QString MakeClip(const QString& folder, const SeekClip& clip) {
    // The subtitle file has to exist in the folder before ffmpeg reads it.
    if (clip.args.contains(QStringLiteral("subtitle.srt"))) {
        QFile srt(folder + QStringLiteral("/subtitle.srt"));
        if (!srt.open(QIODevice::WriteOnly) || srt.write("1\n00:00:00,500 --> 00:00:02,000\nTest\n") < 0)
            return QStringLiteral("cannot write subtitle.srt");
    }
    const QString err = RunFfmpeg(folder, clip.args);
    // Missing encoders become a "skip:" message so callers can skip the clip instead of failing;
    // any other error is returned as is, and success is empty.
    if (err.contains(QStringLiteral("Unknown encoder")) || err.contains(QStringLiteral("not found for output")))
        return QStringLiteral("skip: the system's ffmpeg cannot make ") + clip.file + QStringLiteral(": ") +
               err.trimmed();
    return err;
}

// Returns how many bytes of a single-plane destination sws_scale writes, or 0 if the source frame
// cannot be allocated.
size_t ScalerReach(int srcFmt, int dstFmt, int w, int h, int dstStride, int flags, int srcW, int srcH) {
    using namespace vel::video;
    // A non-positive source size means the source matches the destination size.
    if (srcW <= 0 || srcH <= 0) {
        srcW = w;
        srcH = h;
    }
    AVFrame* src = ff::av_frame_alloc();
    src->format = srcFmt;
    src->width = srcW;
    src->height = srcH;
    if (ff::av_frame_get_buffer(src, 0) < 0) {
        ff::av_frame_free(&src);
        return 0;
    }
    // Source planes are filled with 0x80 so the scale has defined input.
    for (int p = 0; p < 4 && src->buf[p]; ++p) std::memset(src->buf[p]->data, 0x80, src->buf[p]->size);
    SwsContext* sws = ff::sws_getContext(srcW, srcH, AVPixelFormat(srcFmt), w, h, AVPixelFormat(dstFmt), flags,
                                         nullptr, nullptr, nullptr);
    // 4096 spare bytes past stride*height let a write beyond the nominal image be seen.
    const size_t size = size_t(dstStride) * size_t(h) + 4096;
    auto* out = static_cast<uint8_t*>(ff::av_malloc(size));
    size_t reach = 0;
    // Two opposite canaries are used because a written byte may equal one of them; taking the
    // maximum over both passes finds the true last written byte.
    for (const uint8_t canary : {uint8_t(0x00), uint8_t(0xff)}) {
        std::memset(out, canary, size);
        // Only the first destination plane is given, so this suits packed output formats.
        uint8_t* dst[4] = {out, nullptr, nullptr, nullptr};
        int dstLines[4] = {dstStride, 0, 0, 0};
        ff::sws_scale(sws, src->data, src->linesize, 0, srcH, dst, dstLines);
        size_t last = size;
        while (last > 0 && out[last - 1] == canary) --last;
        reach = std::max(reach, last);
    }
    ff::av_free(out);
    ff::sws_freeContext(sws);
    ff::av_frame_free(&src);
    return reach;
}

// Maps a full-range grey back to limited-range luma and inverts 16+4*N. Example: grey 23 gives
// y=35.75, and (35.75-16)/4=4.94 rounds to frame 5.
int FrameNumberOfGrey(int grey) {
    const double y = 16 + grey * 219.0 / 255.0;
    return int(std::lround((y - 16) / 4));
}

} // namespace vel::test
