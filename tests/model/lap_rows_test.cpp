/*
 * Checks how AddLapRow turns a run of samples into a lap list row and a working file, how
 * RunNameOf cuts a path down to a run name, and how WriteLapFile reports a write cut short.
 * MakeRun builds the samples and the fixture points the session's folders into a temporary
 * directory. Each test then reads back the row's cells, the lap list and the file on disk. A file
 * size limit makes the writes fail part-way, as a full disk would.
 */
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "common/records.h"
#include "model/lap_file.h"
#include "model/lap_rows.h"
#include "support/file_size_limit.h"
#include "support/test_folders.h"

using namespace vel;
using vel::test::ReadFile;
using vel::test::WriteFile;

namespace {

// A run from 2021-05-03 09:59:58 of n samples spanning spanSec, the last
// at lastDist km.
QVector<TLapElmRec> MakeRun(int n, long double spanSec, long double maxSpd, long double lastDist) {
    QVector<TLapElmRec> recs;
    // The start is counted in days, and the time of day is added as seconds over 86400.
    const double start = 44319.0 + (9 * 3600 + 59 * 60 + 58) / 86400.0;
    for (int i = 0; i < n; ++i) {
        TLapElmRec r;
        // Seconds are spread evenly over the span: with n = 5 and 83.25 s they are 0, 20.8125,
        // 41.625, 62.4375 and 83.25. A single sample sits at 0 and so avoids dividing by n - 1 =
        // 0.
        const long double sec = n > 1 ? spanSec * i / (n - 1) : 0;
        r.DtTm = start + static_cast<double>(sec / 86400);
        r.Sec = sec;
        // Only the middle sample (i == n / 2) carries maxSpd, so it is the run's top speed. With n
        // = 1 that middle sample is the only one.
        r.Spd = i == n / 2 ? maxSpd : maxSpd / 2;
        // Distance rises linearly to lastDist at the last sample. A single sample holds lastDist
        // itself.
        r.Dist = n > 1 ? lastDist * i / (n - 1) : lastDist;
        recs.append(r);
    }
    return recs;
}

struct LapRowsTest : ::testing::Test {
    QTemporaryDir tmp;
    Session session;
    void SetUp() override {
        // AddLapRow writes working files into TempDir, which has to exist before any test runs.
        session.folders = test::FoldersUnder(tmp.path());
        QDir().mkpath(session.folders.TempDir);
    }
    // This is the path of the working file that belongs to the row numbered n.
    QString Working(int n) const { return WorkingFileName(session.folders.TempDir, n); }
};

} // namespace

TEST_F(LapRowsTest, WritesTheWorkingFileAndTheRow) {
    const auto recs = MakeRun(5, 83.25L, 151.234L, 2.3456L);
    QString error;
    ASSERT_TRUE(AddLapRow(session, recs, "run", QString("src"), 42, &error)) << error.toStdString();
    ASSERT_EQ(session.lapList.Rows.size(), 1);
    const auto& c = session.lapList.Rows[0].Cells;
    EXPECT_EQ(c[0], "run");
    // Row numbers are four digits and start at 0000.
    EXPECT_EQ(c[1], "0000");
    EXPECT_EQ(c[2], "2021/05/03");
    EXPECT_EQ(c[3], "09:59:58");
    // The 83.25 s span is shown as minutes:seconds.milliseconds.
    EXPECT_EQ(c[4], "1:23.250");
    // The top speed 151.234 is rounded to two places and the last distance 2.3456 to three.
    EXPECT_EQ(c[5], "151.23");
    EXPECT_EQ(c[6], "2.346");
    EXPECT_EQ(c[7], "src");
    // Columns 8 to 18 stay empty; column 19 takes the last argument, 42.
    for (int k = 8; k < 19; ++k) EXPECT_EQ(c[k], "") << k;
    EXPECT_EQ(c[19], "42");
    EXPECT_EQ(session.lapList.GrpNo, 0);   // the caller advances it
    ASSERT_EQ(session.lapList.LapStrLst.size(), 1);
    // Sec is a long double and is compared only to within 1e-5.
    EXPECT_NEAR(static_cast<double>(session.lapList.LapStrLst[0].Sec), 83.25, 1e-5);
    EXPECT_EQ(session.lapList.LapStrLst[0].MaxSpd, 151.234);

    QVector<TLapElmRec> back;
    ASSERT_EQ(ReadLapFile(Working(0), back), LapFileStatus::Ok);
    EXPECT_EQ(back.size(), 5);
    EXPECT_EQ(back[4].Dist, recs[4].Dist);

    // The next row takes the next number, overwrites a stale working file
    // of that name, and may leave column 7 empty.
    WriteFile(Working(1), "stale");
    // One sample gives a span of 0 and so a lap time of 0:00.000. std::nullopt as the source
    // leaves column 7 empty.
    ASSERT_TRUE(AddLapRow(session, MakeRun(1, 0, 0, 0), "one", std::nullopt, 42));
    EXPECT_EQ(session.lapList.Rows[1].Cells[1], "0001");
    EXPECT_EQ(session.lapList.Rows[1].Cells[4], "0:00.000");
    EXPECT_EQ(session.lapList.Rows[1].Cells[7], "");
    // The file holds exactly one record, so the five stale bytes were replaced rather than
    // appended to.
    EXPECT_EQ(ReadFile(Working(1)).size(), TLapElmRec::Size);
}

TEST_F(LapRowsTest, ColumnTextsByUnitAndSpan) {
    struct Case {
        const char* what;
        long double span, maxSpd, dist;
        bool kmh, km;
        const char* lapTime;
        const char* spd;
        const char* distText;
    };
    // At 3600 s an hours field appears. With SpdKmh off, 160.9344 km/h reads 100.00 (mph). With
    // DistKm off, 1.524 km reads 5000 (feet).
    const Case cases[] = {
        {"just under an hour", 3599.999L, 100, 1, true, true, "59:59.999", "100.00", "1.000"},
        {"one hour", 3600, 100, 1, true, true, "1:00:00.000", "100.00", "1.000"},
        {"mph", 60, 160.9344L, 1, false, true, "1:00.000", "100.00", "1.000"},
        {"feet", 60, 100, 1.524L, true, false, "1:00.000", "100.00", "5000"},
    };
    // Rows pile up across the cases, so n follows the row that each case adds. The unit settings
    // change before every call.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.settings.SpdKmh = c.kmh;
        session.settings.DistKm = c.km;
        ASSERT_TRUE(AddLapRow(session, MakeRun(3, c.span, c.maxSpd, c.dist), "r", std::nullopt, 0));
        const auto& cells = session.lapList.Rows[n++].Cells;
        EXPECT_EQ(cells[4], c.lapTime);
        EXPECT_EQ(cells[5], c.spd);
        EXPECT_EQ(cells[6], c.distText);
    }
}

TEST_F(LapRowsTest, RefusesWithoutSamplesOrWithoutAWorkingFile) {
    QString error;
    // An empty sample list is refused before any working file is written.
    EXPECT_FALSE(AddLapRow(session, {}, "none", std::nullopt, 0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(session.lapList.Rows.isEmpty());
    EXPECT_FALSE(QFile::exists(Working(0)));

    // A temp folder under a plain file can't be written.
    WriteFile(tmp.path() + "/plain", "x");
    // mkpath cannot make a folder under a plain file, so writing the working file fails.
    session.folders.TempDir = tmp.path() + "/plain/temp/";
    error.clear();
    EXPECT_FALSE(AddLapRow(session, MakeRun(3, 10, 50, 1), "run", QString("run"), 0, &error));
    EXPECT_FALSE(error.isEmpty());
    // On failure neither the rows nor LapStrLst get an entry.
    EXPECT_TRUE(session.lapList.Rows.isEmpty());
    EXPECT_TRUE(session.lapList.LapStrLst.isEmpty());
}

TEST(RunName, CutsFolderAndExtension) {
    EXPECT_EQ(RunNameOf("/data/runs/fuji.0503.dtb"), "fuji.0503");
    EXPECT_EQ(RunNameOf("/data/runs.d/noext"), "noext");
    EXPECT_EQ(RunNameOf("relative.bonz"), "relative");
    // When the whole file name is an extension, the run name is empty. The earlier cases show that
    // only the last dot counts and that a dot in a folder name is ignored.
    EXPECT_EQ(RunNameOf("/data/.bon"), "");
}

// Run files and working files are written 512 records (64 KiB) at a time. A
// disk that fills part-way says why in the system's words, wherever the cut
// falls: in the write buffer or in a piece written past it.
TEST(LapFile, WriteCutShortGivesTheSystemsReason) {
    // A record takes 128 bytes (64 KiB over 512). So 50 records (6400 bytes) are cut at 4096
    // inside the first piece. 1000 records (128000 bytes) are cut either at 4096 in the first
    // 65536-byte piece or at 100000, which is 34464 bytes into the second piece.
    struct Case { int records; int fits; };
    const Case cases[] = {{50, 4096}, {1000, 4096}, {1000, 100000}};
    // The expected error is the system's own text for EFBIG.
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const bool scratch : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (scratch ? "working file, " : "run file, ") << c.records
                                            << " records, " << c.fits << " bytes fit");
            QTemporaryDir tmp;
            const QString file = tmp.path() + "/run.dtb";
            // A file already at that path shows whether a failed write keeps or removes it.
            WriteFile(file, "old run");
            QString error;
            bool ok = true;
            {
                test::FileSizeLimit limit(static_cast<rlim_t>(c.fits));
                // set() is false when setrlimit refused the new limit.
                ASSERT_TRUE(limit.set());
                ok = WriteLapFile(file, MakeRun(c.records, 60, 100, 1), &error, scratch);
            }
            EXPECT_FALSE(ok);
            EXPECT_EQ(error.toStdString(), tooLarge.toStdString());
            // A run file keeps its old content; a working file is not left half written.
            EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), scratch ? QStringList() : QStringList{"run.dtb"});
            if (!scratch) EXPECT_EQ(ReadFile(file), QByteArray("old run"));
        }
    }
}
