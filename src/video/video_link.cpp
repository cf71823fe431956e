#include "video/video_link.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include "platform/prompts.h"

namespace vel {

namespace {

QString VideoFilter() {
    static const char* const exts[] = {"3GP", "ASF", "AVI", "AVM", "AVS",  "DAT", "FLV", "MKV", "MOV", "MP4",
                                       "MPEG", "MPG", "NSV", "OGM", "RM", "RMVB", "TP", "TS", "VOB", "WMV"};
    QStringList pats;
    for (const char* e : exts) {
        pats << QStringLiteral("*.") + QLatin1String(e);
        pats << QStringLiteral("*.") + QString::fromLatin1(e).toLower();
    }
    return QStringLiteral("Video Files (") + pats.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString FolderOf(const QString& file) { return QFileInfo(file).absolutePath() + QLatin1Char('/'); }

// The cursor waits for a step's or seek's picture by looking again every
// kPictureLookMs, kPictureLooks times at most (about 5 s): a picture that
// never comes is not waited for longer.
constexpr int kPictureLookMs = 66;
constexpr int kPictureLooks = 75;

} // namespace

VideoLink::VideoLink(Session& session, Prompts& prompts, std::unique_ptr<VideoPlayer> player)
    : s_(session), prompts_(prompts), player_(std::move(player)) {
    TimerVideo = new QTimer(this);
    TimerVideo->setSingleShot(true);
    connect(TimerVideo, &QTimer::timeout, this, &VideoLink::TimerVideoTimer);
    TimerVideoChk = new QTimer(this);
    TimerVideoChk->setInterval(100);
    connect(TimerVideoChk, &QTimer::timeout, this, &VideoLink::TimerVideoChkTimer);
    AttachHandlers();
}

VideoLink::~VideoLink() {
    player_->Stop(true);
    DetachHandlers();
}

void VideoLink::AttachHandlers() {
    player_->onFileOpen = [this](int64_t d) { FFPlayerFileOpen(d); };
    player_->onPosition = [this](int64_t p) { FFPlayerPosition(p); };
    player_->onState = [this](TPlayState st) { FFPlayerState(st); };
}

RefLap VideoLink::ReferenceLap() const {
    RefLap r;
    const auto& slot = s_.comparison.DispSlot[0];
    const auto& laps = s_.loadedLaps.LapDt;
    if (!slot.Active || slot.LapIdx < 0 || slot.LapIdx >= laps.size()) return r;
    const TLapDtRec& lap = laps[slot.LapIdx];
    const int n = std::min<int>(lap.ElmNum, lap.Elm.size());
    if (n <= 0) return r;
    r.Active = true;
    r.StartDtTm = lap.Elm[0].DtTm;
    r.EndSec = lap.Elm[n - 1].Sec;
    return r;
}

bool VideoLink::PlayerPlaying() const {
    const TPlayState st = player_->PlayState();
    return st == TPlayState::psPlay || st == TPlayState::psResume;
}

void VideoLink::After(int ms, std::function<void()> f) {
    const int gen = generation_;
    QTimer::singleShot(ms, this, [this, gen, f = std::move(f)] {
        if (gen == generation_) f();
    });
}

void VideoLink::StartTimerVideo(int ms) {
    TimerVideo->setInterval(ms);
    TimerVideo->start();
}

bool VideoLink::SeekPlayer(int64_t pts, int flags, bool wait) {
    Moved();
    atEnd_ = false;
    stepsAhead_ = 0;
    pastSteps_ = 0;
    stepWaiting_ = false;
    stepFrom_ = -1;
    waitTm_ = s_.comparison.PlayTm;
    if (!player_->Seek(pts, flags, wait)) {
        // The picture that comes is the earlier seek's: no wait may set the
        // cursor from it. The check timer compares the picture with the play
        // time once it has come, and asks again.
        EndWaits();
        return false;
    }
    askedPts_ = pts;
    return true;
}

// Every wait runs on the video timer, which ends it once the player has no
// move pending (at the latest after kPictureLooks looks): a move that shows
// the picture shown already raises no report, and nothing else would end it.
void VideoLink::AwaitPicture() {
    if (!st_.VideoSeekPending) waitTm_ = s_.comparison.PlayTm;
    st_.VideoSeekPending = true;
    if (!TimerVideo->isActive()) StartTimerVideo(kPictureLookMs);
}

// The cursor was moved since the wait set out (a click, a key, a lap
// removed, the display cleared): the move wins, and the check timer brings
// the video to it.
bool VideoLink::EndWaitsMovedFrom(long double playTm) {
    if (playTm == waitTm_) return false;
    EndWaits();
    return true;
}

bool VideoLink::EndWaits() {
    const bool waited = st_.VideoSeekPending || TimerVideo->isActive();
    TimerVideo->stop();
    st_.VideoSeekPending = false;
    stepsAhead_ = 0;
    pastSteps_ = 0;
    stepWaiting_ = false;
    waitsForPicture_ = 0;
    return waited;
}

// The key step is measured from the first seek's own picture only: from a
// video played or moved before it, it would be measured from wherever the
// video stopped, and the default stays.
void VideoLink::Moved() {
    st_.VideoKeyStepReq = false;
    ++moves_;
    askedPts_ = -1;
}

void VideoLink::Play() {
    Moved();
    player_->Resume();
}

bool VideoLink::Opening() const {
    return st_.VideoDuration != 0 && (!firstSeekSent_ || st_.VideoKeyStepReq || keyStepDue_);
}

void VideoLink::Repaint() {
    if (repaintReadouts) repaintReadouts();
}

// --- opening ---

bool VideoLink::EnsureLibs() {
    if (player_->AVLibLoaded()) return true;
    return player_->LoadAVLib(s_.folders.AppDir + QStringLiteral("LibAV"));
}

bool VideoLink::OpenFile(const QString& path) {
    player_->SetPictureParams(VideoBright, VideoContrast, VideoHue, VideoSat);
    ++generation_;
    atEnd_ = false;
    // A wait this ends was to draw the cursor once its picture came: the
    // cursor on screen shows the play time all the same.
    if (EndWaits() && drawCurSec) drawCurSec();
    keyStepDue_ = false;
    askedPts_ = -1;
    if (!player_->Open(path, true)) return false;
    // The video opened paused, whatever the one before it did.
    if (setPauseGlyph) setPauseGlyph(!player_->Paused());
    firstSeekSent_ = false;
    st_.VideoFirstSeekReq = true;
    st_.VideoKeyStepReq = true;
    st_.VideoKeyStep = 1000000;
    return true;
}

void VideoLink::SpeedButtonOpenVideoClick() {
    if (!EnsureLibs()) return;
    FileDialogSpec dlg;
    dlg.title = VideoOpenTitle;
    dlg.folder = s_.folders.VideoDir;
    dlg.filters = {VideoFilter(), QStringLiteral("Any Files (*)")};
    QStringList files;
    {
        DialogFlag flag(s_.FileDlgOpen);
        files = prompts_.OpenFiles(dlg);
    }
    if (files.isEmpty()) return;
    const QString file = files.first();
    s_.folders.VideoDir = FolderOf(file);
    if (!OpenFile(file)) return;
    st_.VideoFileName = file;
}

void VideoLink::SpeedButtonOpenVidInfClick() {
    FileDialogSpec dlg = OneFilterDialog(VidInfOpenTitle, s_.folders.VidInfDir, VidInfFilter);
    QStringList files;
    {
        DialogFlag flag(s_.FileDlgOpen);
        files = prompts_.OpenFiles(dlg);
    }
    if (files.isEmpty()) return;
    const QString path = files.first();
    if (!QFileInfo(path).isFile()) return;
    // Read and checked whole before anything is opened or changed.
    VsyFile f;
    QString readError;
    switch (ReadVsy(path, f, &readError)) {
    case VsyRead::Ignored:
        return;
    case VsyRead::ReadError:
        prompts_.Error(readError);
        return;
    case VsyRead::BadDate:
        prompts_.Warn(VsyBadDateText);
        return;
    case VsyRead::Ok:
        break;
    }
    s_.folders.VidInfDir = FolderOf(path);
    if (!EnsureLibs()) {
        prompts_.Warn(DllLoadFailedText);
        return;
    }
    if (!QFileInfo(f.VideoPath).isFile()) {
        prompts_.Warn(VideoNotFoundText);
        return;
    }
    if (!OpenFile(f.VideoPath)) {
        prompts_.Warn(VideoOpenFailedText);
        return;
    }
    st_.VideoFileName = f.VideoPath;
    TieFromStart(st_, f.Start, ReferenceLap());
    EnterSynced();
}

void VideoLink::SpeedButtonSaveVidInfClick() {
    if (!st_.VideoSynced || st_.VideoDuration == 0) return;
    FileDialogSpec dlg = OneFilterDialog(VidInfSaveTitle, s_.folders.VidInfDir, VidInfFilter);
    dlg.defaultSuffix = QStringLiteral("vsy");
    SaveTargetSteps steps;
    steps.dialogOpen = &s_.FileDlgOpen;
    steps.chosen = [this](const QString& target) { s_.folders.VidInfDir = FolderOf(target); };
    const QString target = AskSaveTarget(prompts_, dlg, QStringLiteral(".vsy"), steps);
    if (target.isEmpty()) return;
    QString err;
    if (!WriteVsy(target, {st_.VideoFileName, st_.VideoStaDtTm}, &err))
        prompts_.Error(QFileInfo(target).fileName() + QStringLiteral(" を保存できませんでした。\r") + err);
}

void VideoLink::SpeedButtonClrVideoClick() {
    ++generation_;
    st_.VideoFileName.clear();
    st_.VideoDuration = 0;
    TimerVideoChk->stop();
    const bool waited = EndWaits();
    st_.VideoSynced = false;
    player_->Stop(true);
    ClrVideoSync();
    if (waited && drawCurSec) drawCurSec();
    Repaint();
    if (setPtsText) setPtsText(QStringLiteral("."));
    if (setPauseGlyph) setPauseGlyph(false);
}

void VideoLink::SpeedButtonVideoReloadClick() {
    if (st_.VideoFileName.isEmpty() || !QFileInfo(st_.VideoFileName).isFile()) return;
    auto reopen = [this] {
        player_->Stop(true);
        if (setPauseGlyph) setPauseGlyph(false);
        OpenFile(st_.VideoFileName);
    };
    if (ClockRunning()) {
        if (playClick) playClick();
        After(200, reopen);
    } else {
        reopen();
    }
}

// --- the page's video buttons ---

// The paused player shows a seek's picture: played on for a moment after
// it, a video of 30 pictures a second or more would stand on a later one.
void VideoLink::SpeedButtonVideoToStaClick() {
    if (st_.VideoDuration == 0) return;
    const TPlayState st = player_->PlayState();
    if (st != TPlayState::psPause && st != TPlayState::psStep) return;
    ToStart(kPictureLooks);
}

// Asked again while a seek before it is still to be carried out.
void VideoLink::ToStart(int tries) {
    if (SeekPlayer(0, video::sfAny, false) || tries <= 1) return;
    After(kPictureLookMs, [this, tries, moves = moves_] {
        if (moves == moves_ && player_->Paused()) ToStart(tries - 1);
    });
}

void VideoLink::SpeedButtonPauseVideoClick() {
    if (st_.VideoDuration == 0) return;
    if (player_->Paused()) Moved();
    player_->TogglePause();
    After(10, [this] {
        if (setPauseGlyph) setPauseGlyph(!player_->Paused());
    });
}

void VideoLink::SpeedButtonStepVideoClick() {
    if (st_.VideoDuration == 0 || !player_->Paused()) return;
    Moved();
    player_->StepToNextFrame();
}

void VideoLink::SpeedButtonPTSbClick() {
    if (st_.VideoDuration == 0 || !player_->Paused()) return;
    const int64_t target = std::max<int64_t>(player_->CurrentPTS(), -1) - st_.VideoKeyStep;
    if (target < 0)
        SeekPlayer(0, video::sfAny, false);
    else
        SeekPlayer(target, 0, false);
}

void VideoLink::SpeedButtonSetStaClick() {
    if (st_.VideoDuration == 0 || !player_->Paused()) return;
    if (st_.VideoSynced)
        ClrVideoSync();
    else
        SetVideoSync();
}

void VideoLink::PaintBoxVideoBarMouseDown(bool leftButton, int x, int width) {
    if (!leftButton || st_.VideoDuration == 0 || st_.VideoSynced) return;
    // A bar too narrow to have a track takes no click.
    if (width - 8 <= 0 || x < 4 || x > width - 4) return;
    SeekPlayer(st_.VideoDuration * (x - 4) / (width - 8), 0, false);
}

void VideoLink::SetVideoSync() {
    if (!vel::SetVideoSync(st_, ReferenceLap(), s_.comparison.PlayTm, player_->CurrentPTS())) return;
    EnterSynced();
}

void VideoLink::EnterSynced() {
    st_.VideoSynced = true;
    if (modeChanged) modeChanged(true);
}

void VideoLink::ClrVideoSync() {
    st_.VideoSynced = false;
    if (modeChanged) modeChanged(false);
}

QString VideoLink::SpdWithVideoText() const {
    const RefLap lap = ReferenceLap();
    const TPlayState st = player_->PlayState();
    if (!lap.Active || st_.VideoDuration == 0 || !st_.VideoSynced || st == TPlayState::psStop ||
        st == TPlayState::psEnd)
        return QStringLiteral(".");
    const double spd = static_cast<double>(s_.comparison.CurVal[0].Spd);
    if (s_.settings.SpdKmh) return QString::asprintf("%.2fkm/h", spd);
    return QString::asprintf("%.2fMPH", spd / 1.609344);
}

bool VideoLink::ShowsG() const {
    return ReferenceLap().Active && st_.VideoDuration > 0 && st_.VideoSynced &&
           static_cast<int>(player_->PlayState()) < static_cast<int>(TPlayState::psStop);
}

// --- VideoService ---

void VideoLink::Stop(bool waitForStop) { player_->Stop(waitForStop); }

void VideoLink::DetachHandlers() {
    player_->onFileOpen = nullptr;
    player_->onPosition = nullptr;
    player_->onState = nullptr;
}

void VideoLink::Pause() { player_->Pause(); }
TPlayState VideoLink::State() const { return player_->PlayState(); }
long long VideoLink::CurrentPts() const { return player_->CurrentPTS(); }
bool VideoLink::Paused() const { return player_->Paused(); }
// The play clock shows the video at a play time it set: no wait takes the
// cursor to a picture after it. While the open's own moves are under way
// the check timer brings the video there once they are done.
void VideoLink::Seek(long long targetUs, unsigned flags, bool wait) {
    if (Opening()) return;
    EndWaits();
    SeekPlayer(targetUs, (flags & vel::sfAny) ? video::sfAny : 0, wait);
}

bool VideoLink::VideoMoving() const { return player_->MovePending(); }

void VideoLink::CalVideoRange() { vel::CalVideoRange(st_, ReferenceLap()); }

void VideoLink::ResetState() {
    VideoBright = VideoContrast = VideoSat = VideoHue = 0;
    st_.VideoDuration = 0;
    st_.VideoSynced = false;
    TimerVideoChk->stop();
}

void VideoLink::VideoFollowPlay() {
    if (st_.VideoDuration == 0 || !st_.VideoSynced) return;
    // The clock started or stopped without the video: it waits where it is,
    // and the check timer brings it to the play time when its page is shown
    // again; so too once the open's own moves are done.
    if (!VideoPageShown()) {
        if (!player_->Paused()) player_->Pause();
        return;
    }
    if (Opening()) return;
    const long double playTm = s_.comparison.PlayTm;
    if (!PlayTmInVideo(st_, playTm)) {
        if (ClockRunning()) ShowPlayTm(playTm);
        return;
    }
    if (!ClockRunning()) {
        // The cursor takes the time of the picture the video stops on. A
        // video paused already raises no pause: the check timer shows the
        // play time's picture.
        if (player_->Paused()) return;
        EndWaits();
        // Stopped by the lap's end, which the clock can reach within a
        // picture that began before it: the cursor stays at the end, and
        // play starts the lap over from there.
        if (playTm >= s_.comparison.DispLapSec) {
            player_->Pause();
            return;
        }
        AwaitPicture();
        player_->Pause();
        StartTimerVideo(kPictureLookMs);
        return;
    }
    // The video plays only at x1.
    if (forceX1) forceX1();
    bool taken = true;
    if (playTm != 0) {
        const int64_t cur = std::max<int64_t>(player_->CurrentPTS(), -1);
        const long double v = static_cast<long double>(cur - st_.VideoOfsPts) / 1000000.0L;
        if (std::fabs(v - playTm) > 0.1L) taken = SeekPlayer(VideoPtsOf(st_, playTm), 0, false);
    } else {
        taken = SeekPlayer(st_.VideoOfsPts, video::sfAny, false);
    }
    // A seek not taken: the check timer brings the paused video to the play
    // time and plays it.
    if (taken) Play();
}

int64_t VideoLink::PtsFor(long double playTm) const {
    const int64_t pts = VideoPtsOf(st_, playTm);
    if (PlayTmInVideo(st_, playTm)) return pts;
    return pts < 0 ? 0 : st_.VideoDuration;
}

// The picture nearest to it, as a seek there shows; or the link's last
// seek went there and nothing moved the video since (a time past the last
// picture shows the last); or the video stands on its last picture and
// target is not before it.
bool VideoLink::Shows(int64_t target) const {
    if (target == askedPts_) return true;
    const int64_t cur = player_->CurrentPTS();
    if (cur < 0) return false;
    const int64_t picture = std::max<int64_t>(player_->PictureDuration(), 2);
    if (target > cur - picture / 2 && AtLastPicture()) return true;
    return std::llabs(cur - target) <= picture / 2;
}

// The player reported the end, or knows no picture follows the one shown
// (with sound queued after it, it reports no end while paused).
bool VideoLink::AtLastPicture() const { return atEnd_ || player_->LastPictureShown(); }

// Outside its range the video waits on its picture nearest to the play
// time until the play time reaches it.
void VideoLink::ShowPlayTm(long double playTm) {
    if (st_.VideoEndPts < 0 || st_.VideoOfsPts > st_.VideoDuration) return;
    if (PlayerPlaying()) player_->Pause();
    const int64_t target = PtsFor(playTm);
    if (!Shows(target)) SeekPlayer(target, video::sfAny, false);
}

bool VideoLink::VideoInRange() const {
    if (!ReferenceLap().Active || st_.VideoDuration == 0 || !st_.VideoSynced) return false;
    // The cursor moves alone while the open's own moves are under way.
    if (Opening()) return false;
    if (VideoPageShown() && PlayTmInVideo(st_, s_.comparison.PlayTm)) return true;
    if (PlayerPlaying()) player_->Pause();
    return false;
}

void VideoLink::VideoSeekToPlayTime() {
    if (!st_.VideoSynced || st_.VideoDuration == 0 || Opening()) return;
    // The click is the latest move: no earlier wait sets the cursor.
    EndWaits();
    const int64_t target = VideoPtsOf(st_, s_.comparison.PlayTm);
    if (ClockRunning()) {
        if (SeekPlayer(target, video::sfAny, false)) {
            if (!PlayerPlaying()) Play();
            StartTimerVideo(264);
        } else if (PlayerPlaying()) {
            // Played on, it would drive the cursor back to its own picture.
            player_->Pause();
        }
        return;
    }
    AwaitPicture();
    if (!SeekPlayer(target, 0, false) && drawCurSec) drawCurSec();
}

bool VideoLink::BringToPlayTm(long double playTm) {
    return SeekPlayer(VideoPtsOf(st_, playTm), video::sfAny, false);
}

// Back by the key step from the play time the press found: from the picture
// shown when it is that play time's (past the video's end, its last); while
// forward steps are on their way, from the picture they go to, not from
// their own time, every step counted (after the video is brought to the
// play time's picture, from that picture), and never past the last picture;
// else from the play time itself (the picture may be where an earlier move
// left it, and a press while the cursor waits counts from where the wait
// goes). Never forward.
void VideoLink::VideoStepBack(long double from) {
    if (!st_.VideoSynced || st_.VideoDuration == 0 || PlayerPlaying()) return;
    EndWaitsMovedFrom(from);
    const bool waiting = st_.VideoSeekPending;
    const int64_t first = std::max<int64_t>(st_.VideoOfsPts, 0);
    const int64_t time = VideoPtsOf(st_, from);
    if (time < first) return;
    const int64_t at = PtsFor(from);
    const int64_t cur = player_->CurrentPTS();
    const int64_t picture = player_->PictureDuration();
    int64_t base = at;
    if (waiting && stepWaiting_ && stepFrom_ >= 0 && picture > 0)
        base = stepFrom_ + (1 + stepsAhead_) * picture;
    else if (waiting && stepsAhead_ > 0 && cur >= 0 && picture > 0)
        // On the pictures' grid: the seek shows the picture nearest to at.
        base = cur + std::llround(double(at - cur) / double(picture)) * picture + stepsAhead_ * picture;
    else if (!waiting && cur >= 0 && !player_->MovePending() && Shows(at))
        base = cur;
    if (cur >= 0 && AtLastPicture()) base = std::min(base, cur);
    if (base < first) return;
    int64_t target = std::min(base - st_.VideoKeyStep, time);
    int flags = 0;
    if (target < first) {
        target = first;
        flags = video::sfAny;
    }
    // The cursor waits at the time the seek goes to, so a press meanwhile
    // counts on from there.
    const auto timeOf = [this](int64_t pts) {
        return std::max<long double>(static_cast<long double>(pts - st_.VideoOfsPts) / 1e6L, 0);
    };
    s_.comparison.PlayTm = timeOf(target);
    if (SeekPlayer(target, flags, false)) {
        AwaitPicture();
        return;
    }
    // Not taken (a seek of the link's, just asked, is still to be carried
    // out): the check timer brings the video to the cursor, which stands at
    // the time of the picture the seek would have shown.
    if (flags == 0 && cur >= 0 && picture > 0)
        s_.comparison.PlayTm = timeOf(cur + std::llround(double(target - cur) / double(picture)) * picture);
    if (drawCurSec) drawCurSec();
}

// Steps go one at a time: whether the next one is due is told by the
// picture the one before showed. Those asked for meanwhile wait their turn.
void VideoLink::VideoStepFwd(long double from) {
    if (!st_.VideoSynced || st_.VideoDuration == 0 || PlayerPlaying()) return;
    EndWaitsMovedFrom(from);
    // While the cursor waits for a picture's time, a press counts from that
    // picture, not from its own time: quick presses would carry the cursor
    // past the video's end, and the wait would then take it back.
    const bool waiting = st_.VideoSeekPending;
    if (waiting) s_.comparison.PlayTm = from;
    if (stepsAhead_ > 0 || player_->MovePending()) {
        s_.comparison.PlayTm = from;
        AwaitPicture();
        ++stepsAhead_;
        return;
    }
    // The step before found no picture after the one shown: nor will this.
    if (stepWaiting_ && player_->CurrentPTS() == stepFrom_) {
        ++pastSteps_;
        return;
    }
    // The picture shown is not the play time's: the video is brought there
    // first and the step goes on from it.
    if (!waiting && !Shows(PtsFor(from))) {
        s_.comparison.PlayTm = from;
        if (!BringToPlayTm(from)) {
            if (drawCurSec) drawCurSec();
            return;
        }
        AwaitPicture();
        stepsAhead_ = 1;
        StartTimerVideo(kPictureLookMs);
        return;
    }
    if (StepOn()) return;
    // At the stop point or the video's last picture the video stays and the
    // cursor takes the step's own time; the wait adds it to the picture's.
    if (waiting) {
        ++pastSteps_;
        return;
    }
    if (drawCurSec) drawCurSec();
}

bool VideoLink::StepOn() {
    const int64_t cur = player_->CurrentPTS();
    if (atEnd_ || cur >= st_.VideoEndPts) return false;
    Moved();
    stepFrom_ = cur;
    stepWaiting_ = true;
    // Set first: the step's state and position may be raised inside the call.
    AwaitPicture();
    player_->StepToNextFrame();
    StartTimerVideo(kPictureLookMs);
    return true;
}

// The next step waiting, once the picture asked for before it came; none
// once the cursor was moved since they were asked for.
void VideoLink::NextStep() {
    if (stepsAhead_ == 0 || player_->MovePending() || EndWaitsMovedFrom(s_.comparison.PlayTm)) return;
    // The step before found no picture (a report of the picture before it
    // came late): nor will those waiting, and the wait counts them all.
    if (stepWaiting_ && player_->CurrentPTS() == stepFrom_) return;
    --stepsAhead_;
    if (StepOn()) return;
    // Those left find no picture either: each moves the cursor on a step.
    pastSteps_ += stepsAhead_ + 1;
    stepsAhead_ = 0;
}

// --- events and timers ---

void VideoLink::FFPlayerFileOpen(int64_t duration) {
    st_.VideoDuration = duration;
    TimerVideoChk->start();
}

void VideoLink::FFPlayerPosition(int64_t pos) {
    if (pos < 0 || st_.VideoDuration <= 0) return;
    // A picture before the end, reported after the end was: the video was
    // moved since, and the end was reported late.
    if (pos < st_.VideoDuration) atEnd_ = false;
    st_.VideoShownPts = player_->CurrentPTS();
    if (setPtsText)
        setPtsText(QString::asprintf("%.2f / %.2f sec", st_.VideoShownPts / 1000000.0, st_.VideoDuration / 1000000.0));
    if (!PlayerPlaying()) {
        NextStep();
        if (st_.VideoSeekPending) StartTimerVideo(264);
        if (st_.VideoFirstSeekReq) {
            st_.VideoFirstSeekReq = false;
            After(100, [this] { FirstSeek(50); });
        }
    }
    // The stop point: the video does not run past the lap's end.
    const RefLap lap = ReferenceLap();
    if (PlayerPlaying() && lap.Active && st_.VideoSynced && s_.comparison.PlayTm >= lap.EndSec &&
        pos >= st_.VideoEndPts)
        player_->Pause();
}

void VideoLink::FFPlayerState(TPlayState state) {
    if ((state == TPlayState::psPause || state == TPlayState::psStep) && st_.VideoSeekPending &&
        player_->PlayState() != TPlayState::psPlay)
        StartTimerVideo(kPictureLookMs);
    // Stopped: the panel shows itself again, not the last picture.
    if (state == TPlayState::psStop && clearPicture) clearPicture();
    if (state == TPlayState::psEnd) {
        const bool played = !player_->Paused();
        atEnd_ = true;
        player_->Pause();
        if (setPauseGlyph) setPauseGlyph(false);
        // Played to its end with the clock, the video drove the cursor: its
        // last picture moves it as every other picture does (it may come
        // between two ticks), and the clock counts on from there.
        const int64_t cur = player_->CurrentPTS();
        if (played && ClockRunning() && st_.VideoSynced && VideoPageShown() && !player_->MovePending() &&
            cur >= std::max<int64_t>(st_.VideoOfsPts, 0) && cur <= st_.VideoEndPts) {
            const long double t = static_cast<long double>(cur - st_.VideoOfsPts) / 1e6L;
            if (t > s_.comparison.PlayTm) {
                s_.comparison.PlayTm = t;
                if (drawCurSec) drawCurSec();
            }
        }
    }
    Repaint();
}

void VideoLink::FirstSeek(int tries) {
    atEnd_ = false;
    firstSeekSent_ = true;
    if (player_->Seek(std::max<int64_t>(player_->CurrentPTS(), 0) + 66000, 0, false)) {
        LookForFirstSeeksPicture(1);
        return;
    }
    // Never taken: the default key step stays.
    if (tries <= 1) {
        st_.VideoKeyStepReq = false;
        return;
    }
    // A seek of the user's (free mode) still to be carried out.
    firstSeekSent_ = false;
    After(100, [this, tries] { FirstSeek(tries - 1); });
}

// The key step is measured 300 ms after the first seek's picture is shown,
// whether or not the player reported it: on a slow video the seek 66 ms on
// shows the picture shown already, and the player reports no move. A
// picture that does not come within the looks leaves the default.
void VideoLink::LookForFirstSeeksPicture(int looks) {
    After(kPictureLookMs, [this, looks] {
        if (!st_.VideoKeyStepReq) return;  // the video was moved since
        const bool shown = !player_->MovePending();
        if (!shown && looks < kPictureLooks) {
            LookForFirstSeeksPicture(looks + 1);
            return;
        }
        st_.VideoKeyStepReq = false;
        if (!shown) return;
        keyStepDue_ = true;
        After(300, [this, moves = moves_] {
            keyStepDue_ = false;
            if (moves != moves_) return;
            const int64_t step = ((std::max<int64_t>(player_->CurrentPTS(), 0) + 100000) / 100000) * 100000;
            st_.VideoKeyStep = std::max<int64_t>(step, 330000);
        });
    });
}

void VideoLink::TimerVideoTimer() {
    TimerVideo->stop();
    if (EndWaitsMovedFrom(s_.comparison.PlayTm)) return;
    // A step or seek whose picture has not come yet (a step that seeks can
    // take longer than the wait): the cursor waits for it, looking again
    // shortly (its position event also starts the timer again); a picture
    // that never comes (past the end) is not waited for past a few seconds.
    if (player_->MovePending()) {
        if (++waitsForPicture_ < kPictureLooks) {
            StartTimerVideo(kPictureLookMs);
            return;
        }
        // Still on its way at the bound (a long seek on a slow disk): the
        // cursor stays where the move put it, each press counted, and the
        // picture is taken as the video's when it comes. The picture shown
        // now is the one the move left.
        const int presses = stepsAhead_ + pastSteps_;
        EndWaits();
        if (st_.VideoDuration == 0 || (ClockRunning() && !player_->Paused())) return;
        s_.comparison.PlayTm += presses * FrameStep(s_.graphView.Speed);
        if (drawCurSec) drawCurSec();
        return;
    }
    waitsForPicture_ = 0;
    // A step that showed its picture: the next one waiting goes on from it.
    if (stepsAhead_ > 0 && !player_->MovePending() && player_->CurrentPTS() != stepFrom_) {
        NextStep();
        if (stepsAhead_ > 0 || player_->MovePending()) return;
    }
    const int64_t cur = player_->CurrentPTS();
    // A step that ended with no picture: there is none after the one shown,
    // also where the player reports no end (paused with its sound still
    // queued). It ends as a step at the end does: the video stays and the
    // cursor takes the step's own time.
    const bool noPicture = stepWaiting_ && !player_->MovePending() && cur == stepFrom_;
    // Each step that found no picture, and each asked for after it, moves
    // the cursor on by the step's own time.
    const int past = pastSteps_ + (noPicture ? 1 + stepsAhead_ : 0);
    stepWaiting_ = false;
    stepsAhead_ = 0;
    pastSteps_ = 0;
    st_.VideoSeekPending = false;
    if (st_.VideoDuration == 0) return;
    if (noPicture) atEnd_ = true;
    // Played with the clock, the video drives the cursor on the clock's ticks.
    if (ClockRunning() && !player_->Paused()) return;
    // No picture time yet reads as the start.
    long double t = cur < 0 ? 0 : static_cast<long double>(cur - st_.VideoOfsPts) / 1000000.0L;
    t += past * FrameStep(s_.graphView.Speed);
    s_.comparison.PlayTm = t < 0 ? 0 : t;
    if (drawCurSec) drawCurSec();
}

bool VideoLink::MoveUnderWay() const {
    return st_.VideoSeekPending || stepsAhead_ > 0 || player_->MovePending() || Opening();
}

void VideoLink::TimerVideoChkTimer() {
    Repaint();
    if (st_.VideoDuration == 0) return;
    const TPlayState st = player_->PlayState();
    // A player paused when it reported its end stays in its end state.
    const bool paused = st == TPlayState::psPause || st == TPlayState::psStep ||
                        (st == TPlayState::psEnd && player_->Paused());
    if (paused) {
        const int64_t cur = player_->CurrentPTS();
        if (cur != st_.VideoShownPts) {
            st_.VideoShownPts = cur;
            if (setPtsText)
                setPtsText(QString::asprintf("%.2f / %.2f sec", cur / 1000000.0, st_.VideoDuration / 1000000.0));
        }
    }
    // Its page hidden, a synced video waits: played on meanwhile it would
    // no longer be where the play time is when the page is shown again.
    if (st_.VideoSynced && !VideoPageShown() && PlayerPlaying()) player_->Pause();
    const RefLap lap = ReferenceLap();
    const long double playTm = s_.comparison.PlayTm;
    if (!lap.Active || !st_.VideoSynced || !VideoPageShown() || st_.VideoEndPts < 0 ||
        st_.VideoOfsPts > st_.VideoDuration)
        return;
    EndWaitsMovedFrom(playTm);
    if (MoveUnderWay()) return;
    // The clock stopped: the picture shown is the play time's, whatever
    // moved the cursor (a click, a key, a page shown again, a reload, a lap
    // added or removed). A video left playing stops first.
    if (!ClockRunning()) {
        ShowPlayTm(playTm);
        return;
    }
    if (!paused && st != TPlayState::psEnd) return;
    // Outside its range the video shows its picture nearest to the cursor;
    // resumed there it would set the play time from its own picture.
    if (!PlayTmInVideo(st_, playTm)) {
        ShowPlayTm(playTm);
        return;
    }
    if (!paused) return;
    // At or past its last picture the video stays paused: resumed there it
    // would hold the play time at that picture. Anywhere before, also after
    // it played to its end, resumed where it waited (its page hidden, a
    // click or the clock's start elsewhere) it would take the play time
    // back to that picture: it plays on from the play time's.
    if (AtLastPicture() && Shows(VideoPtsOf(st_, playTm))) return;
    if (playTm > 0 && playTm < lap.EndSec && BringToPlayTm(playTm)) {
        // The video plays only at x1, also when x2-x8 was chosen while its
        // page was hidden.
        if (forceX1) forceX1();
        Play();
    }
}

} // namespace vel
