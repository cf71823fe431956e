// The audio path: SDL's callback decodes the audio stream, converts it to
// the output's format and volume, and sets the audio clock the pictures
// follow.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "video/engine/player_state.h"

namespace vel::video::play {

namespace {

// How far (s) the sound's time stamps may wander from the sound decoded
// before them: cameras that stamp their sound from a system clock make
// them run a little ahead and behind by turns.
constexpr double kStampJitter = 0.03;

// Decodes the next audio frame into abuf as signed 16-bit samples; false
// when no data is waiting.
bool AudioDecodeFrame(TVideoState* vs) {
    for (;;) {
        if (vs->abort) return false;
        int r = ff::avcodec_receive_frame(vs->adec, vs->aframe);
        if (r == 0) {
            AVFrame* f = vs->aframe;
            const AVRational tb = vs->ic->streams[vs->audioStream]->time_base;
            const double pts = f->pts == AV_NOPTS_VALUE ? vs->audioClock : f->pts * av_q2d(tb);
            if (!vs->swr || f->format != vs->swrInFmt || f->sample_rate != vs->swrInRate ||
                ff::av_channel_layout_compare(&f->ch_layout, &vs->swrInLayout) != 0) {
                ff::swr_free(&vs->swr);
                AVChannelLayout outLayout{};
                ff::av_channel_layout_default(&outLayout, vs->outChannels);
                // More than two channels are mixed down by the resampler.
                if (ff::swr_alloc_set_opts2(&vs->swr, &outLayout, AV_SAMPLE_FMT_S16, vs->outRate, &f->ch_layout,
                                            AVSampleFormat(f->format), f->sample_rate, 0, nullptr) < 0 ||
                    ff::swr_init(vs->swr) < 0) {
                    ff::swr_free(&vs->swr);
                    ff::av_frame_unref(f);
                    Log(vs, TLogLevel::llError, QStringLiteral("Cannot create sample rate converter"));
                    return false;
                }
                ff::av_channel_layout_uninit(&vs->swrInLayout);
                ff::av_channel_layout_copy(&vs->swrInLayout, &f->ch_layout);
                vs->swrInFmt = f->format;
                vs->swrInRate = f->sample_rate;
            }
            // A hole in the time stamps (files joined without re-encoding,
            // a microphone that dropped out) is played as silence of its
            // length: played back to back, the sound and the clock the
            // pictures follow would jump ahead. Measured against the sound
            // decoded so far, so that stamps that wander by turns within
            // their jitter add nothing and take nothing away, and the sound
            // plays on. Stamps further behind (joins whose sound runs on)
            // set the clock back, the sound played back to back; a step of
            // 10 s and more is a break in the time stamps, not a hole.
            const double hole = std::isnan(vs->audioClock) ? 0 : pts - vs->audioClock;
            const int silence =
                hole > kStampJitter && hole < kNoSyncAbove ? int(std::lround(hole * vs->outRate)) : 0;
            const double start = !std::isnan(vs->audioClock) && std::fabs(hole) <= kStampJitter ? vs->audioClock : pts;
            vs->filled += double(silence) / vs->outRate;
            const size_t frameBytes = size_t(vs->outChannels) * 2;
            // Room for a rate correction of up to 10 %.
            const int outSamples =
                int(int64_t(f->nb_samples) * vs->outRate / std::max(1, f->sample_rate) * 110 / 100) + 256;
            vs->abuf.resize((size_t(silence) + size_t(outSamples)) * frameBytes);
            std::memset(vs->abuf.data(), 0, size_t(silence) * frameBytes);
            uint8_t* out[1] = {vs->abuf.data() + size_t(silence) * frameBytes};
            const int n = ff::swr_convert(vs->swr, out, outSamples, const_cast<const uint8_t**>(f->extended_data),
                                          f->nb_samples);
            const int rate = f->sample_rate, samples = f->nb_samples;
            ff::av_frame_unref(f);
            if (n < 0) continue;
            vs->abuf.resize((size_t(silence) + size_t(n)) * frameBytes);
            vs->abufIndex = 0;
            vs->audioClock = start + double(samples) / std::max(1, rate);
            if (vs->audioDisplay)
                vs->audioDisplay->AddSamples(reinterpret_cast<const int16_t*>(vs->abuf.data()), silence + n,
                                             vs->outChannels, vs->outRate, vs->audioClock);
            // Before the seek's target. With pictures, a frame that runs
            // into it is kept: the callback starts the sound with the picture.
            if ((vs->videoStream >= 0 ? vs->audioClock : pts + 0.02) < vs->seekMinPts) continue;
            return true;
        }
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) return false;
        if (r == AVERROR_EOF) ff::avcodec_flush_buffers(vs->adec);
        bool flush = false;
        if (vs->audioq.Get(vs->apkt, &flush, false) <= 0) return false;
        if (flush) {
            ff::avcodec_flush_buffers(vs->adec);
            vs->audioClock = NAN;
            if (vs->audioDisplay) vs->audioDisplay->Clear();
            continue;
        }
        if (!vs->apkt->data && vs->apkt->size == 0) {
            ff::av_packet_unref(vs->apkt);
            continue;
        }
        ff::avcodec_send_packet(vs->adec, vs->apkt);
        ff::av_packet_unref(vs->apkt);
    }
}

// Whether every picture of this seek (or of the open) has been shown: the
// pictures ended before the sound.
bool PicturesOver(TVideoState* vs, int serial) {
    if (vs->picturesEnded.load() != serial) return false;
    std::lock_guard<std::mutex> lock(vs->pictMutex);
    return std::none_of(vs->pictq.begin(), vs->pictq.end(),
                        [&](const TVideoState::Picture& pic) { return pic.serial == serial; });
}

// How far the sound of time stamp pts, heard `ahead` s from now, is from
// the picture then, in bytes of output: silence to play first (> 0) or
// sound to leave out (< 0). 0 when there is no picture of this seek to
// start with or none to come (the clock of the last one would keep the
// sound back for nothing), or sound and picture are too far apart to
// belong together.
// `picture`: the picture clock at `now`, the callback's time.
int64_t StartGap(TVideoState* vs, double pts, double ahead, int serial, double now, double& picture) {
    picture = NAN;
    if (vs->videoStream < 0 || std::isnan(pts)) return 0;
    picture = vs->vidclk.Get(serial, now);
    if (std::isnan(picture) || PicturesOver(vs, serial)) return 0;
    const double gap = pts - (picture + ahead);
    if (std::fabs(gap) >= kNoSyncAbove) return 0;
    return int64_t(std::llround(gap * vs->outRate)) * vs->outChannels * 2;
}

void AudioCallback(void* opaque, Uint8* stream, int len) {
    auto* vs = static_cast<TVideoState*>(opaque);
    const double now = WallTime();
    TSoundDecision note;
    note.At = now;
    note.Bytes = vs->handed;
    note.Len = len;
    vs->handed += len;
    const int serial = vs->serial.load();
    note.Serial = serial;
    if (vs->soundHeld.load()) {
        std::memset(stream, 0, size_t(len));
        note.Held = true;
        if (vs->decisions) vs->decisions->Add(note);
        return;
    }
    vs->filled = 0;
    if (serial != vs->audioSerial) {
        // A seek since: the sound still buffered, and what the decoder holds,
        // is from before it.
        vs->audioSerial = serial;
        vs->abufIndex = vs->abuf.size();
        vs->audioClock = NAN;
        vs->audioStarted = false;
        ff::avcodec_flush_buffers(vs->adec);
    }
    if (vs->soundRestart.exchange(false)) vs->audioStarted = false;
    const int volume = vs->player->Mute.load() ? 0 : std::clamp(vs->player->AudioVolume.load(), 0, 128);
    double bufferTime = NAN;
    double firstPts = NAN;  // the time stamp the buffer's first byte stands for
    int at = 0;
    while (at < len) {
        if (vs->abufIndex >= vs->abuf.size() && !AudioDecodeFrame(vs)) break;
        // The output's format is read once sound has come through the queue,
        // which orders it after the open that set it.
        if (std::isnan(bufferTime)) {
            if (vs->bytesPerSec <= 0) break;
            // SDL plays this buffer once the one it plays now is done.
            bufferTime = double(len) / vs->bytesPerSec;
            note.BytesPerSec = vs->bytesPerSec;
        }
        const double pts = vs->audioClock - double(vs->abuf.size() - vs->abufIndex) / vs->bytesPerSec;
        if (!vs->audioStarted) {
            // The sound starts with the picture heard with it: silence
            // while the pictures come before it (sound that starts late,
            // or a frame past a seek's target), and none of the sound the
            // picture has passed. Timed from the picture, not the other
            // way round, the pictures before it are not rushed to catch up.
            const int64_t gap =
                StartGap(vs, pts, bufferTime + double(at) / vs->bytesPerSec, serial, now, note.Picture);
            if (gap > 0) {
                const int pad = int(std::min<int64_t>(gap, len - at));
                note.Padded += pad;
                std::memset(stream + at, 0, size_t(pad));
                at += pad;
                continue;
            }
            if (gap < 0) {
                const int64_t cut = std::min<int64_t>(-gap, int64_t(vs->abuf.size() - vs->abufIndex));
                vs->abufIndex += size_t(cut);
                note.LeftOut += int(cut);
                continue;
            }
            vs->audioStarted = true;
        }
        if (std::isnan(firstPts)) {
            firstPts = pts - double(at) / vs->bytesPerSec;
            note.FirstPts = pts;
            note.FirstAt = at;
        }
        const int n = std::min(len - at, int(vs->abuf.size() - vs->abufIndex));
        if (volume == 128) {
            std::memcpy(stream + at, vs->abuf.data() + vs->abufIndex, size_t(n));
        } else {
            std::memset(stream + at, 0, size_t(n));
            if (volume > 0) vs->sdl->SDL_MixAudio(stream + at, vs->abuf.data() + vs->abufIndex, Uint32(n), volume);
        }
        at += n;
        vs->abufIndex += size_t(n);
    }
    if (at < len) std::memset(stream + at, 0, size_t(len - at));
    if (!std::isnan(firstPts)) {
        // The clock the pictures follow: the sound heard, this buffer's
        // start one buffer from now.
        vs->audclk.Set(firstPts - bufferTime, now, serial);
        note.Clock = vs->audclk.Get(serial, now);
    } else {
        // No sound to play (its end, or none read yet): nothing for the
        // pictures to follow; they keep their own pace.
        vs->audclk.Unset();
    }
    note.Filled = vs->filled;
    if (vs->decisions) vs->decisions->Add(note);
    if (vs->audioDisplay && !std::isnan(vs->audioClock)) {
        // What is heard lags the sound handed to SDL by the two buffers it plays from.
        const double handed = vs->audioClock - double(vs->abuf.size() - vs->abufIndex) / vs->bytesPerSec;
        const double hw = double(vs->hwBufSize) / vs->bytesPerSec;
        vs->audioDisplay->SetHeard(handed - 2 * hw, now, hw);
    }
}

} // namespace

bool OpenAudio(TVideoState* vs) {
    AVCodecContext* a = vs->adec;
    SDL_AudioSpec wanted{}, got{};
    wanted.freq = a->sample_rate > 0 ? a->sample_rate : 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Uint8(std::clamp(a->ch_layout.nb_channels, 1, 2));
    wanted.samples = 1024;
    wanted.callback = &AudioCallback;
    wanted.userdata = vs;
    // Everything the callback touches exists before SDL starts its thread.
    vs->aframe = ff::av_frame_alloc();
    vs->apkt = ff::av_packet_alloc();
    vs->soundHeld = vs->videoStream >= 0;  // until the play thread shows the first picture
    vs->audioSerial = vs->serial.load();
    if (!vs->aframe || !vs->apkt || !vs->sdlInited || vs->sdl->SDL_OpenAudio(&wanted, &got) < 0) {
        Log(vs, TLogLevel::llWarning,
            QStringLiteral("SDL_OpenAudio: %1").arg(vs->sdlInited ? QString::fromLocal8Bit(vs->sdl->SDL_GetError())
                                                                  : QStringLiteral("no audio")));
        return false;
    }
    if (got.format != AUDIO_S16SYS || got.channels < 1 || got.channels > 2) {
        vs->sdl->SDL_CloseAudio();
        return false;
    }
    vs->outChannels = got.channels;
    vs->outRate = got.freq;
    vs->bytesPerSec = got.freq * got.channels * 2;
    vs->hwBufSize = int(got.size);
    vs->audioOpen = true;
    return true;
}

} // namespace vel::video::play
