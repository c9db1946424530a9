// The Real-time page's share of the GUI thread: 254 stations, the current one
// (16 channels: scale meters, read-outs, a wind meter, the curve) delivering
// 10 records a second while the 253 others each deliver one record a second
// that the intake stores in the background. One iteration is 100 ms of that
// traffic: one record of the current station and 25 of the others, stored,
// shown on the page and painted; its CPU time is the GUI thread's. Baseline:
// the same traffic without the page (the intake alone); the difference is the
// page's cost per record.

#include "OpenIntake.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "core/common/Session.h"

#include "host/realtime/CurDataFormView.h"
#include "core/acquisition/OneData.h"
#include "core/common/ResStrings.h"
#include "core/controls/ControlFactory.h"
#include "core/controls/ControlRegistrar.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellGlobals.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStations = 254;
constexpr int kOthersPer100ms = 25;

QApplication* GuiApp()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "corvane_bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

CStationRecord Station(int i)
{
    CStationRecord r;
    r.FacName = u"Station%1"_s.arg(i);
    r.FacType = 2;
    r.FacComm = 2;
    r.NetRIP = u"127.0.0.1"_s;
    r.ResCmd = CStationRecord::DefaultResCmd();
    const int codes[16] = {101, 102, 127, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 117, 125, 103};
    r.SetChannelElements(codes);
    return r;
}

// Channels 1, 2, 3, 8, 9 and 11 (temperature, humidity, pressure, wind,
// radiation) move with every record, the slow ones (rain, soil, evaporation,
// sunshine, visibility, battery, dew point) every tenth; allChanging moves all.
COneData Record(qint64 n, bool allChanging = true)
{
    COneData r;
    r.valid = 1;
    r.year = 2024;
    r.month = 5;
    r.day = 1 + int(n / 86400) % 28;
    r.hour = int(n / 3600) % 24;
    r.minute = int(n / 60) % 60;
    r.second = int(n % 60);
    for (int c = 0; c < 16; ++c) {
        const bool fast = allChanging || c == 0 || c == 1 || c == 2 || c == 7 || c == 8 || c == 10;
        const qint64 step = fast ? n : n / 10;
        r.value[static_cast<size_t>(c)] = double((step * (c + 3)) % 400) / 10.0;
    }
    r.dots.fill(1);
    return r;
}

struct PageRig
{
    PageRig(bool withPage, bool painted)
    {
        frame.Registry().ConnectDB();
        frame.InitEquInfo();
        frame.Registry().Catalogue().InitEleInfo(app.folder());
        for (int i = 1; i <= kStations; ++i) {
            CStationRecord r = Station(i);
            frame.AddStation(r, false);
        }
        frame.Registry().Catalogue().FillStationElementRanges();
        ok = OpenIntake(intake, dbs.SqliteFile(u"data.db"_s), RealtimeIntake::WebDataDbSettings(app.folder()));
        frame.Comms().SetRecordIntake(&intake);
        CStationRecord current;
        frame.GetDeviceByIndex(1, current);
        frame.Status().SetCurStation(current);
        if (!withPage)
            return;
        ok = ok && ControlRegistrar::RegisterControlsOnce(
                       app.filePath(u"regocx.ini"_s), ControlRegistryPath(app.folder()),
                       ControlRegistrar::DisplayControlModules(QCoreApplication::applicationDirPath()));
        page = std::make_unique<CCurDataFormView>(frame, frame.Status(), frame.Comms(), &intake, 1,
                                                  ControlFactory(ControlRegistryPath(app.folder())));
        page->SetRequestSender([](int) { return true; });
        QObject::connect(&frame, &MainFrameState::realtimeData, page.get(),
                         [this](int FacIndex, const COneData& record) { page->OnRealtimeData(&record, FacIndex); });
        page->OnInitialUpdate();
        page->resize(1100, 820);
        if (painted)
            page->show();
        page->LayoutControls(1100, 820);
        page->OnStationChanged(frame.Status().CurStation(), STATION_SELECT);
        ok = ok && (!painted || QTest::qWaitForWindowExposed(page.get()));
        QApplication::processEvents();
    }

    ~PageRig() { frame.Comms().SetRecordIntake(nullptr); }

    TempAppDir app{TempAppDir::Contents::Defaults};
    RecordingMessageBox boxes;
    TempDatabases dbs;
    MainFrameState frame{app.folder(), app.log()};
    RealtimeIntake intake{frame.Registry(), frame.Status(), app.folder(), app.log()};
    std::unique_ptr<CCurDataFormView> page;
    bool ok = false;
};

void Run(benchmark::State& state, bool withPage, bool painted = true, bool allChanging = false)
{
    if (!GuiApp()) {
        state.SkipWithError("needs the widget application");
        return;
    }
    Session::Set(Session::WithLanguage(1));
    PageRig rig(withPage, painted);
    if (!rig.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    qint64 n = 0;
    int other = 2;
    for (auto _ : state) {
        rig.frame.Comms().RealtimeRecord(1, Record(n++, allChanging));
        for (int i = 0; i < kOthersPer100ms; ++i) {
            rig.frame.Comms().RealtimeRecord(other, Record(n));
            other = other == kStations ? 2 : other + 1;
        }
        // Stored, then painted, as the event loop's turn after them does.
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["current_records_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RealtimePage254Stations(benchmark::State& state)
{
    Run(state, true);
}

// The worst case: every channel of the current station moves with every record.
void BM_RealtimePageAllChanging(benchmark::State& state)
{
    Run(state, true, true, true);
}

// The page updated but never shown: the calls without the painting.
void BM_RealtimePageNotPainted(benchmark::State& state)
{
    Run(state, true, false);
}

void BM_BaselineIntakeWithoutPage(benchmark::State& state)
{
    Run(state, false);
}

} // namespace

BENCHMARK(BM_RealtimePage254Stations)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RealtimePageAllChanging)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RealtimePageNotPainted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineIntakeWithoutPage)->Unit(benchmark::kMillisecond)->UseRealTime();
