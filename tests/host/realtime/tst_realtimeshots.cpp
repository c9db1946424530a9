/*
 * Produces screenshots of the real-time page in Chinese and English. For each of four station
 * kinds, a simulated unit listens on a TCP port, the fixture adds and starts a station on that
 * port, and forty request and reply rounds push generated raw words through acquisition into the
 * page and its curve. Each station is then shown at three page sizes. Before SaveScreenshot writes
 * each image, every visible label and check box must be at least as wide as its size hint. The
 * language is set for each row and put back to English in cleanup.
 */
#include "RealtimeFixture.h"
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "core/common/Session.h"
#include "core/realtime/RealtimeIds.h"

#include "host/realtime/ModelPanels.h"
#include "host/realtime/ShowEdit.h"
#include "host/realtime/ZDZFZDlg.h"
#include "host/shell/CorvaneApp.h"
#include "core/common/ResStrings.h"
#include "core/monitor/CurveBuffer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One screenshot station: name is also part of the screenshot file name, type and codes go to
// AddStation, and words builds the raw reply for the n-th request so that readings drift from
// round to round.
struct ShotStation
{
    const char* name;
    int type;
    QList<int> codes;
    // Raw words of the n-th reply.
    std::function<QList<quint16>(int)> words;
};

// Rounds base + amplitude·sin(2πn/period) to a word, with 6.2832 standing for 2π, so the value
// repeats every period replies; Wave(235, 18, n) swings between 217 and 253. Every base used below
// is larger than its amplitude, so the results are never negative.
quint16 Wave(double base, double amplitude, int n, double period = 17.0)
{
    return static_cast<quint16>(std::lround(base + amplitude * std::sin(n * 6.2832 / period)));
}

QList<ShotStation> Stations()
{
    return {
        {"aws", 2, RealtimeFixture::WeatherCodes(),
         [](int n) {
             return QList<quint16>{Wave(235, 18, n), Wave(652, 40, n, 23), Wave(10086, 6, n), 12, 187, 264, 318,
                                   Wave(36, 14, n, 7), Wave(225, 40, n, 11), 45, Wave(612, 90, n), 63, 15000, 0,
                                   1285, 165};
         }},
        {"wind", 2, RealtimeFixture::WindCodes(),
         [](int n) {
             return QList<quint16>{Wave(42, 15, n, 7), Wave(248, 30, n, 13), Wave(87, 25, n, 5), Wave(236, 35, n, 9),
                                   39, 35, 212};
         }},
        {"portable", 4, RealtimeFixture::PortableCodes(),
         [](int n) {
             // Channels 8 and 9 carry degrees and minutes and a fraction word each.
             return QList<quint16>{Wave(268, 12, n), Wave(712, 30, n), Wave(10012, 4, n), Wave(28, 9, n, 7),
                                   Wave(135, 20, n), 3, 1248, 2232, 5430 << 1, 11315, 8460 << 1, 0, 1};
         }},
        {"evaporation", 9, RealtimeFixture::EvaporationCodes(),
         [](int n) {
             // The first evaporation word falls by one per reply and the seventh rises by one
             // every four replies, so over the 40 rounds they move from 6120 to 6081 and from 28
             // to 37.
             return QList<quint16>{static_cast<quint16>(6120 - n), 6185, 32, 0, 0, 14, static_cast<quint16>(28 + n / 4),
                                   51, 28, 32, 0, 2, 0, 0, 3, 0};
         }},
    };
}

} // namespace

// The Real-time page of four kinds of station, each fed by a simulated data
// unit over TCP, at real size in both languages, into build/screenshots.
class TestRealtimeShots : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void stations_data();
    void stations();
};

// Runs after each row and resets both the session and the applied translation to English, so a
// failing Chinese row does not leave the tests that follow in Chinese.
void TestRealtimeShots::cleanup()
{
    Session::Set(Session::WithLanguage(1));
    CCorvaneApp::ApplyLanguage(1);
}

void TestRealtimeShots::stations_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestRealtimeShots::stations()
{
    QFETCH(int, language);
    // The session and the application each get the row's language before the fixture builds the
    // page, so the page is built in that language.
    const Session::Scope session(Session::WithLanguage(language));
    CCorvaneApp::ApplyLanguage(language);
    RealtimeFixture fx(1, language);
    QVERIFY(fx.isValid());
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;

    // No station yet: the page says how to add one.
    fx.ShowAt(QSize(730, 600));
    fx.view->OnInitialUpdate();
    QVERIFY(fx.view->EmptyHint()->isVisible());
    // The empty hint must be at least as wide as its size hint, so its text is not cut off in
    // either language.
    QVERIFY(fx.view->EmptyHint()->width() >= fx.view->EmptyHint()->sizeHint().width());
    QVERIFY(SaveScreenshot(fx.view.get(), u"realtime_empty"_s + suffix));

    bool first = true;
    for (const ShotStation& s : Stations()) {
        // Each station gets its own simulated unit and its own listening port; QVERIFY(port) stops
        // the row if no port comes back.
        SimStation* unit = fx.f.sim->AddStation(s.type, 1);
        const quint16 port = fx.f.sim->ListenTcp(0, {unit});
        QVERIFY(port);
        // Comm 2 with the unit's port and start set to true opens and starts the station's
        // channel; a positive result is the new station's number.
        const int f = fx.AddStation(QString::fromLatin1(s.name), s.type, s.codes, 2, port, true);
        QVERIFY(f > 0);
        fx.ShowAt(QSize(1100, 820));
        fx.Select(f);
        // Waits until the fixture has recorded the station's channel as open, so the first request
        // is not sent before the connection exists.
        QTRY_VERIFY_WITH_TIMEOUT(fx.f.commStates.contains(qMakePair(f, true)), CommFixture::kWaitMs);
        if (first) {
            // Before the station's first reading no meter shows a value.
            first = false;
            QVERIFY(SaveScreenshot(fx.view.get(), u"realtime_noreading"_s + suffix));
        }
        const int records = 40;
        // Counts the chart's member-15 point calls before the rounds, so the check after them
        // covers exactly the 40 points these records add.
        const int points = fx.view->Chart()->CallCount(15);
        for (int n = 0; n < records; ++n) {
            unit->SetWords(s.words(n));
            // Evaporation units also carry extra values, and every fifth round the first of them
            // is 3 instead of 1.
            if (s.type == 9)
                unit->SetEvaporationExtras(n % 5 == 0 ? 3 : 1, 0, 2, 0b101);
            // Each round waits for the station's curve buffer to grow by one, so the next words
            // are set only after the previous reply has been taken in.
            const int before = fx.intake->Curve(f)->count;
            QVERIFY(fx.f.RequestRealtime(f));
            QTRY_COMPARE_WITH_TIMEOUT(fx.intake->Curve(f)->count, before + 1, CommFixture::kWaitMs);
        }
        // Waits until the intake's writer has finished before the page is read.
        fx.intake->WaitForWriter();
        CCurDataFormView& view = *fx.view;
        // Once a record arrives, the update-time box shows its caption followed by ':' and the
        // time.
        QVERIFY(view.UpdateTimeBox()->text().startsWith(LoadResString(RealtimeIds::kStrUpdateTime) + u':'));
        QCOMPARE(view.Chart()->CallCount(15), points + records);
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // The page as the main window gives it at 1100×820, at 1024×700 and
        // maximised on a 1920×1080 screen (tree, tabs, menu and status bar off).
        const QList<std::pair<QSize, QString>> sizes{
            {QSize(1100, 820), QString()}, {QSize(730, 600), u"_1024"_s}, {QSize(1626, 975), u"_1920"_s}};
        // The same view is resized for each size, and processEvents lets it lay out before
        // anything is measured; the empty tag leaves 1100×820 with the plain file name.
        for (const auto& [size, tag] : sizes) {
            fx.ShowAt(size);
            QCoreApplication::processEvents();
            // Every text of the page fits its control.
            for (QLabel* label : view.findChildren<QLabel*>()) {
                // Only visible labels with text are measured, because hidden or empty labels say
                // nothing about text being cut off.
                if (label->isVisible() && !label->text().isEmpty())
                    QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            }
            for (QCheckBox* box : view.findChildren<QCheckBox*>()) {
                if (box->isVisible())
                    QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
            }
            QVERIFY(SaveScreenshot(&view, u"realtime_"_s + QString::fromLatin1(s.name) + tag + suffix));
        }
    }
}

CORVANE_TEST(TestRealtimeShots)
#include "tst_realtimeshots.moc"
