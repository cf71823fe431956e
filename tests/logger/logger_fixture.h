/*
 * Builds a windowless logger tab for tests: a LoggerLink over the fixture's Session and
 * FakePrompts, LoggerControls attached to that link, and LoggerCommands working on both. SetUp
 * turns off USB port scanning and shortens both probe windows to ProbeWindowMs. The range dialog
 * is replaced by a lambda that counts each request and defers to rangeAnswer, refusing when none
 * is set. Helpers wait for the link to go idle, write memory images to a temporary directory and
 * compare the downloaded LogDump with an image.
 */
#pragma once
// A logger tab without a window: link, controls and commands over a session,
// against the simulator.
#include <cstring>
#include <memory>
#include <random>
#include <gtest/gtest.h>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include "logger/logger_commands.h"
#include "logger/logger_controls.h"
#include "logger/logger_link.h"
#include "logger/sim_process.h"
#include "model/session.h"
#include "support/fake_prompts.h"

namespace vel::test {

class LoggerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        link = std::make_unique<LoggerLink>(session, prompts);
        link->scanUsbPorts = false;
        link->firstProbeMs = ProbeWindowMs;
        link->probeMs = ProbeWindowMs;
        controls = std::make_unique<LoggerControls>();
        controls->Attach(*link);
        cmds = std::make_unique<LoggerCommands>(*link, *controls);
        cmds->rangeDialog = [this](LoadRange& r) {
            ++rangeAsked;
            return rangeAnswer ? rangeAnswer(r) : false;
        };
        QObject::connect(link.get(), &LoggerLink::LogLoaded, link.get(), [this] { ++loaded; });
    }
    void TearDown() override {
        // Torn down in reverse order of creation: the commands were built on the link and
        // controls, and the controls were attached to the link, so both must go before it.
        cmds.reset();
        controls.reset();
        link.reset();
    }
    // The connection is over and nothing waits.
    bool Idle(int ms = 20000) {
        return WaitFor([&] {
            // All four must hold at the same moment; WaitFor gives false if that never happens
            // within ms.
            return !link->IsPortOpen() && !link->ControlsLocked && !cmds->LoadingDialog() && !link->TimerComm.isActive();
        }, ms);
    }
    void Use(SimProcess& sim) { link->SetExtraPorts({sim.link}); }
    QString WriteImage(const QByteArray& image) {
        // Each call uses a new name (image1.bin, image2.bin, and so on) inside the temporary
        // directory, which is removed with the fixture.
        const QString path = dir.filePath(QString("image%1.bin").arg(++images));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(image);
        return path;
    }
    // The download in LogDump equals the logger's memory (image, then erased bytes).
    ::testing::AssertionResult SameAsMemory(const QByteArray& image) {
        const uint8_t* d = session.logStore.LogDump.data();
        if (!d) return ::testing::AssertionFailure() << "no LogDump";
        if (std::memcmp(d, image.constData(), size_t(image.size())) != 0)
            return ::testing::AssertionFailure() << "image differs";
        // Past the image, every byte up to LogDumpSize must read 0xFF; for a 4,096-byte image,
        // indices 4096 through LogDumpSize - 1 are checked.
        for (int64_t i = image.size(); i < LogDumpSize; ++i)
            if (d[i] != 0xFF) return ::testing::AssertionFailure() << "byte " << i << " is not erased";
        return ::testing::AssertionSuccess();
    }
    QStringList Messages() const {
        QStringList out;
        // Each prompt becomes one "kind: text" line, handy as assertion output.
        for (const auto& c : prompts.calls) out << c.kind + ": " + c.text;
        return out;
    }

    Session session;
    FakePrompts prompts;
    QTemporaryDir dir;
    std::unique_ptr<LoggerLink> link;
    std::unique_ptr<LoggerControls> controls;
    std::unique_ptr<LoggerCommands> cmds;
    std::function<bool(LoadRange&)> rangeAnswer;
    int rangeAsked = 0;
    int loaded = 0;
    int images = 0;
};

// Random bytes that do not end in erased memory.
inline QByteArray RandomImage(int bytes, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray out(bytes, '\0');
    for (char& c : out) c = char(rng() & 0xFF);
    // The last byte is set to 0x5A rather than 0xFF, so the image never ends in erased memory;
    // bytes must be at least 1. The same seed always gives the same bytes.
    out[bytes - 1] = 0x5A;
    return out;
}

} // namespace vel::test
