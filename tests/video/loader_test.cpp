/*
 * Checks the runtime binding of the codec libraries through FFLoader, of SDL through TSDLLoader,
 * the per-thread interrupt list, and CallInMainThread. FFLoader() hands back one loader whose
 * state lasts from test to test. Tests that change its path or file names unload it and reset
 * them, so each test starts from a known state. The interrupt tests register a stop callback per
 * thread id and read its answer back through InterruptCallback. The last test pumps the main
 * thread's messages so that a call posted from a worker can run there.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include "video/engine/ff_loader.h"
#include "video/engine/interrupt.h"
#include "video/engine/sdl_loader.h"
#include "video/engine/thread_helpers.h"
#include "video_support.h"

using namespace vel::video;

TEST(LibraryLoading, SystemLibrariesBindEveryEntryPoint) {
    ASSERT_TRUE(vel::test::LoadSystemCodecs()) << FFLoader().LastErrMsg().toStdString();
    EXPECT_TRUE(FFLoader().Loaded(PlayerLibraries));
// VEL_FF_ENTRIES expands this macro once per entry point, so every bound pointer gets its own
// check, labelled with its name.
#define VEL_EXPECT_BOUND(lib, name) EXPECT_NE(reinterpret_cast<void*>(ff::name), nullptr) << #name;
    VEL_FF_ENTRIES(VEL_EXPECT_BOUND)
#undef VEL_EXPECT_BOUND
    // The bound calls reach the real library.
    EXPECT_STREQ(ff::av_get_pix_fmt_name(AV_PIX_FMT_YUV420P), "yuv420p");
    char buf[16];
    // snprintf returns the 3 characters it formatted, "7-x", not counting the terminator.
    EXPECT_EQ(ff::snprintf(buf, sizeof buf, "%d-%s", 7, "x"), 3);
    EXPECT_STREQ(buf, "7-x");

    // A loaded set loads again without a fresh binding.
    const auto cell = ff::av_log;
    EXPECT_TRUE(FFLoader().Load(PlayerLibraries));
    // Loading a set that is already loaded keeps the same bound pointer; it does not bind again.
    EXPECT_EQ(ff::av_log, cell);
}

TEST(LibraryLoading, FolderLibraryMissingAnEntryPointFailsTheWholeSet) {
    ASSERT_TRUE(QFileInfo::exists(vel::test::LibAVFolder() + "/libswscale.so.6"));
    TFFLoader& loader = FFLoader();
    // The loader starts unloaded, so the folder's libraries are the ones looked up.
    loader.Unload(ShutdownLibraries);
    // The folder is given both with and without a trailing slash; the error text must not change.
    for (const QString& path : {vel::test::LibAVFolder(), vel::test::LibAVFolder() + "/"}) {
        loader.SetLibraryPath(path);
        EXPECT_FALSE(loader.Load(PlayerLibraries));
        const std::string err = loader.LastErrMsg().toStdString();
        // The folder's libswscale.so.6 lacks sws_scale. The failure names that symbol and library.
        EXPECT_EQ(err.rfind("Load function sws_scale@libswscale.so.6 error: ", 0), 0u) << err;
        // One missing entry point undoes the whole set. No library stays loaded, and the pointers
        // of other libraries, the C library's vsnprintf among them, are cleared again.
        for (int i = 0; i < LibraryCount; ++i) EXPECT_FALSE(loader.Loaded(TLibrary(i))) << i;
        EXPECT_EQ(ff::av_log, nullptr);
        EXPECT_EQ(ff::sws_getContext, nullptr);
        EXPECT_EQ(ff::vsnprintf, nullptr);
    }
    // The C library never comes from the folder, the others do when present.
    EXPECT_TRUE(loader.Load(TLibrary::myUtil));
    EXPECT_TRUE(loader.Load(TLibrary::avUtil));
    // Unloading and clearing the path leave the shared loader as later tests expect to find it.
    loader.Unload(ShutdownLibraries);
    loader.SetLibraryPath(QString());
}

TEST(LibraryLoading, MissingFileFailsWithLoadLibrary) {
    TFFLoader& loader = FFLoader();
    // Whatever a test before this one left loaded would not be loaded again.
    loader.Unload(ShutdownLibraries);
    QTemporaryDir dir;
    loader.SetLibraryPath(dir.path());
    // The folder is empty, and the device library is renamed to a file that exists nowhere.
    loader.SetLibraryFileName(TLibrary::avDevice, "libavdevice-none.so.59");
    EXPECT_FALSE(loader.Load(PlayerLibraries));
    const std::string err = loader.LastErrMsg().toStdString();
    const std::string head = "Load library " + dir.path().toStdString() + "/libavdevice-none.so.59 error: ";
    EXPECT_EQ(err.rfind(head, 0), 0u) << err;
    // The message goes on past the prefix with the system's reason.
    EXPECT_GT(err.size(), head.size());
    for (int i = 0; i < LibraryCount; ++i) EXPECT_FALSE(loader.Loaded(TLibrary(i))) << i;
    loader.SetLibraryFileName(TLibrary::avDevice, QString());
    loader.SetLibraryPath(QString());
    // With the name and path reset, the test expects an empty set to report failure.
    EXPECT_FALSE(loader.Load(TLibraries{}));
}

TEST(SDLLoading, OneLoaderPerLibraryFile) {
    const QString folder = vel::test::LibAVFolder();
    const QString full = folder + "/libSDL-1.2.so.0";
    TSDLLoader first;
    TSDLLoader second;
    ASSERT_TRUE(first.Load(folder, "libSDL-1.2.so.0")) << first.LastErrMsg().toStdString();
    EXPECT_TRUE(first.Loaded());
    EXPECT_NE(reinterpret_cast<void*>(first.SDL_Init), nullptr);
    EXPECT_NE(reinterpret_cast<void*>(first.SDL_VideoDriverName), nullptr);

    // The same file, reached through a path with a trailing slash, is refused to a second loader.
    // The message gives the path without the extra slash.
    EXPECT_FALSE(second.Load(folder + "/", "libSDL-1.2.so.0"));
    EXPECT_EQ(second.LastErrMsg(), full + " alreay loaded in another instance.");
    EXPECT_FALSE(second.Loaded());
    EXPECT_EQ(second.SDL_Init, nullptr);

    // Loading again through the loader that already holds the file succeeds.
    EXPECT_TRUE(first.Load(folder, "libSDL-1.2.so.0"));  // the same loader again
    first.Unload();
    EXPECT_FALSE(first.Loaded());
    EXPECT_EQ(first.SDL_Init, nullptr);
    // Once the first loader has unloaded, the second may take the file.
    EXPECT_TRUE(second.Load(folder, "libSDL-1.2.so.0"));

    // Putenv goes through the loaded library, and its change shows in this process's environment.
    EXPECT_EQ(second.Putenv("VEL_SDL_TEST=abc"), 0);
    EXPECT_STREQ(getenv("VEL_SDL_TEST"), "abc");
}

TEST(SDLLoading, MissingLibraryNamesItsFullPath) {
    TSDLLoader loader;
    EXPECT_FALSE(loader.Load("/nowhere", "libSDL-none.so.0"));
    // The first 39 characters are the prefix naming the full path. The rest is the system's
    // reason.
    EXPECT_EQ(loader.LastErrMsg().left(39), "Load library /nowhere/libSDL-none.so.0 ");
    EXPECT_FALSE(loader.Loaded());
}

namespace {
// These two stop callbacks are identified by the sender pointer: StopYes always says stop, and
// StopFlag reads the atomic flag that the sender points to.
bool StopYes(void*) { return true; }
bool StopFlag(void* sender) { return static_cast<std::atomic<bool>*>(sender)->load(); }
} // namespace

TEST(InterruptList, FirstEntryOfTheThreadDecides) {
    TInterruptCB list;
    int a = 0, b = 0;
    list.Add(7, &a, &StopYes);
    list.Add(7, &a, &StopYes);  // listed already
    list.Add(7, &b, &StopFlag);
    // The same thread, sender and callback are listed once; a different sender adds a second
    // entry. LockList holds the list until UnlockList is called.
    EXPECT_EQ(list.LockList().size(), 2u);
    list.UnlockList();
    // Thread 7's first entry, StopYes, answers. Thread 8 has no entry and so is not interrupted.
    EXPECT_TRUE(list.Interrupt(7));
    EXPECT_FALSE(list.Interrupt(8));
    list.Remove(7, &a, &StopYes);
    std::atomic<bool> flag{false};
    list.Add(9, &flag, &StopFlag);
    // Thread 9 follows its flag: false until the flag is set, then true. Clear removes all
    // entries.
    EXPECT_FALSE(list.Interrupt(9));
    flag = true;
    EXPECT_TRUE(list.Interrupt(9));
    list.Clear();
    EXPECT_FALSE(list.Interrupt(9));
}

TEST(InterruptList, CallbackAnswersForTheCallingThreadOnly) {
    std::atomic<bool> stop{false};
    std::atomic<bool> registered{false};
    std::atomic<int> seen{-1};
    std::thread reader([&] {
        const uint32_t me = CurrentThreadID();
        // The reader registers under its own thread id, so only calls from this thread see the
        // stop flag.
        InterruptCB().Add(me, &stop, &StopFlag);
        registered = true;
        // A read that blocks until the callback says stop.
        QElapsedTimer guard;
        guard.start();
        while (!InterruptCallback(nullptr) && guard.elapsed() < 10000) std::this_thread::yield();
        seen = InterruptCallback(nullptr);
        InterruptCB().Remove(me, &stop, &StopFlag);
    });
    while (!registered) std::this_thread::yield();
    // The main thread has no entry, so the callback answers 0 here while the reader's entry is
    // listed.
    EXPECT_EQ(InterruptCallback(nullptr), 0);  // this thread is not listed
    // Other threads come and go on the list meanwhile.
    std::vector<std::thread> others;
    for (int i = 0; i < 4; ++i)
        others.emplace_back([&] {
            int own = 0;
            for (int k = 0; k < 200; ++k) {
                // Entries of other threads are added and removed while the reader polls; its own
                // answer must not be disturbed by them.
                InterruptCB().Add(CurrentThreadID(), &own, &StopYes);
                InterruptCB().Remove(CurrentThreadID(), &own, &StopYes);
            }
        });
    for (auto& t : others) t.join();
    stop = true;
    reader.join();
    EXPECT_EQ(seen.load(), 1);
}

TEST(ThreadHelpers, CallInMainThreadRunsThereAndWaits) {
    const auto mainId = std::this_thread::get_id();
    std::atomic<bool> done{false};
    std::thread::id ranOn;
    int value = 0;
    std::thread worker([&] {
        // The call is posted to the main thread, and the worker blocks until it has run there.
        CallInMainThread([&] {
            ranOn = std::this_thread::get_id();
            value = 42;
        });
        EXPECT_EQ(value, 42);  // waited for
        done = true;
    });
    QElapsedTimer guard;
    guard.start();
    while (!done && guard.elapsed() < 10000) ProcessPendingMessages();
    worker.join();
    EXPECT_EQ(ranOn, mainId);
    // On the main thread itself it runs at once.
    int here = 0;
    // Called on the main thread itself, the function runs before the call returns.
    CallInMainThread([&] { here = 1; });
    EXPECT_EQ(here, 1);
}
