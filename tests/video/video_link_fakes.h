#pragma once
// A scripted player behind the link's player interface.
#include <QStringList>
#include <ostream>
#include <vector>
#include "model/session.h"
#include "support/recording_services.h"
#include "video/video_player.h"

// The calls a test expects, readable when they differ.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '{' << l.join(", ").toStdString() << '}'; }

namespace vel::test {

class FakePlayer : public vel::VideoPlayer {
public:
    QStringList calls;
    bool libs = true, openOk = true;
    int64_t duration = 100'000'000, pts = 0;
    TPlayState state = TPlayState::psStop;
    bool paused = true;
    bool movePending = false;
    bool opening = false;  // no picture since the open
    bool AVLibLoaded() const override { return libs; }
    bool LoadAVLib(const QString&) override { return libs; }
    // Paused, it reports play until its first picture, as the engine does.
    bool Open(const QString& f, bool) override {
        calls << "Open " + f;
        if (!openOk) return false;
        if (onFileOpen) onFileOpen(duration);
        state = TPlayState::psPlay;
        paused = true;
        opening = true;
        if (onState) onState(state);
        return true;
    }
    // A picture at p is shown; the first after the open reports the pause
    // before its position.
    void Picture(int64_t p) {
        pts = p;
        if (opening && paused) {
            state = TPlayState::psPause;
            if (onState) onState(state);
        }
        opening = false;
        if (onPosition) onPosition(p);
    }
    void Stop(bool) override { calls << "Stop"; state = TPlayState::psStop; }
    void Pause() override { calls << "Pause"; paused = true; state = TPlayState::psPause; }
    void Resume() override { calls << "Resume"; paused = false; state = TPlayState::psResume; }
    void TogglePause() override { paused ? Resume() : Pause(); }
    // With stepsAtOnce a step shows the next picture (33,333 us on) at once,
    // raising the step state and the position from inside the call, as a
    // player delivering its queued events there does.
    bool stepsAtOnce = false;
    void StepToNextFrame() override {
        calls << "Step";
        if (!stepsAtOnce) return;
        state = TPlayState::psStep;
        if (onState) onState(state);
        pts += 33'333;
        if (onPosition) onPosition(pts);
    }
    // With seekBusy the seek is not taken, as while the player's last one is
    // still to be carried out.
    bool seekBusy = false;
    bool Seek(int64_t p, int flags, bool) override {
        calls << QString("Seek %1 %2").arg(p).arg(flags) + (seekBusy ? " (not taken)" : "");
        return !seekBusy;
    }
    bool Paused() const override { return paused; }
    bool MovePending() const override { return movePending; }
    bool lastPicture = false;  // the picture shown is the video's last
    bool LastPictureShown() const override { return lastPicture; }
    int64_t CurrentPTS() const override { return pts; }
    int64_t pictureDuration = 33'333;
    int64_t PictureDuration() const override { return pictureDuration; }
    TPlayState PlayState() const override { return state; }
};

// The play time each refresh of the panes showed (the cursor's label).
class LabelPanes : public RecordingPanes {
public:
    LabelPanes(CallLog& log, const Session& s) : RecordingPanes(log), s_(s) {}
    std::vector<long double> shown;
    void SetDataStr() override {
        RecordingPanes::SetDataStr();
        shown.push_back(s_.comparison.PlayTm);
    }

private:
    const Session& s_;
};

} // namespace vel::test
