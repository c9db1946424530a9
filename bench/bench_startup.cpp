// Start-up costs: the element catalogue read from its files, and the main
// window built and shown. Each has its baseline in this binary: one cold plain
// parse of the same catalogue files with the same values taken from it, and an
// empty main window shown on the same platform, in this process and as a
// fresh process on an X display (the start a user waits for: the program
// loaded, the login, the splash, the main window mapped).

#include "ShellFixture.h"
#include "XStart.h"
#include "channels/UnusedTcpPort.h"
#include "core/common/Session.h"

#include "core/common/IniFile.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "core/registry/ElementCatalogue.h"
#include "core/registry/OperateEqu.h"
#include "core/common/ProgramConfig.h"
#include "core/shell/ShellGlobals.h"
#include "core/storage/DbConnection.h"
#include "host/shell/MainFrame.h"
#include "core/shell/MainFrameState.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

QString ShippedFile(const char* name)
{
    return QStringLiteral(CORVANE_SOURCE_DIR "/res/defaults/Lang/") + QLatin1StringView(name);
}

// A catalogue that uses every base code, 101 … 499, each element with all its keys.
class GeneratedCatalogue
{
public:
    GeneratedCatalogue()
    {
        QByteArray text = "; generated\r\n[BaseEle]\r\ncount=399\r\n";
        for (int code = 101; code <= 499; ++code) {
            const QByteArray n = QByteArray::number(code);
            text += "\r\n[" + n + "]\r\nname=Element " + n + "\r\nunit=u" + n + "\r\nmin=-" + n + "\r\nmax=" + n
                + "\r\nprec=±0." + n + "\r\ndots=1\r\nratio=0.1\r\noffset=0\r\nwndtype=2\r\ncolorType=3\r\n";
        }
        QFile file(path());
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    QString path() const { return m_dir.filePath(u"elepro.ini"_s); }

private:
    QTemporaryDir m_dir;
};

// The catalogue as a start loads it: a fresh catalogue, no parse of the files
// kept from before.
void LoadCatalogue(benchmark::State& state, const QString& elementFile, int expected)
{
    qsizetype loaded = 0;
    // The catalogue reads the files it is given; the station list's folder is never opened.
    const QTemporaryDir unused;
    for (auto _ : state) {
        IniSnapshot::ForgetKept();
        COperateEqu stations{ProgramFolder(unused.path())};
        ElementCatalogue catalogue(stations);
        catalogue.LoadFiles(ShippedFile("fac.ini"), elementFile);
        loaded = catalogue.BaseElements().size();
        benchmark::DoNotOptimize(catalogue.BaseElements().constData());
    }
    if (loaded != expected)
        state.SkipWithError("the catalogue did not load");
    state.counters["elements"] = static_cast<double>(loaded);
}

// A plain parse of a whole file, once: every key of every section into a table.
QHash<QString, QHash<QString, QString>> ParseOnce(const QString& path)
{
    QHash<QString, QHash<QString, QString>> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QString text = IniFile::DecodeText(file.readAll());
    QHash<QString, QString>* section = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = &out[line.mid(1, line.size() - 2).toString()];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (section && eq > 0 && !section->contains(line.left(eq).trimmed().toString()))
            section->insert(line.left(eq).trimmed().toString(), line.mid(eq + 1).trimmed().toString());
    }
    return out;
}

// The baseline: one cold parse of the same two files, and the same keys taken
// from it as values, without the catalogue's own work.
void LoadCatalogueParsedOnce(benchmark::State& state, const QString& elementFile, int expected)
{
    static const char* const kKeys[] = {"name", "unit", "min", "max", "prec",
                                        "dots", "ratio", "offset", "wndtype", "colorType"};
    QStringList keys;
    for (const char* key : kKeys)
        keys << QString::fromLatin1(key);
    int read = 0;
    for (auto _ : state) {
        const auto types = ParseOnce(ShippedFile("fac.ini"));
        const auto elements = ParseOnce(elementFile);
        QStringList values;
        const QHash<QString, QString> equTypes = types.value(u"EquType"_s);
        const int typeCount = equTypes.value(u"TypeCount"_s).toInt();
        for (int i = 1; i <= typeCount; ++i)
            values.append(equTypes.value(FormatInt(i)));
        const int count = elements.value(u"BaseEle"_s).value(u"count"_s).toInt();
        for (int code = 101; code < 101 + count; ++code) {
            const QHash<QString, QString> element = elements.value(FormatInt(code));
            for (const QString& key : keys)
                values.append(element.value(key));
        }
        read = count;
        benchmark::DoNotOptimize(values.constData());
    }
    if (read != expected)
        state.SkipWithError("the catalogue did not load");
}

void CatalogueShipped(benchmark::State& state)
{
    LoadCatalogue(state, ShippedFile("elepro.ini"), 71);
}

void CatalogueShippedParsedOnce(benchmark::State& state)
{
    LoadCatalogueParsedOnce(state, ShippedFile("elepro.ini"), 71);
}

void Catalogue399(benchmark::State& state)
{
    const GeneratedCatalogue file;
    LoadCatalogue(state, file.path(), 399);
}

void Catalogue399ParsedOnce(benchmark::State& state)
{
    const GeneratedCatalogue file;
    LoadCatalogueParsedOnce(state, file.path(), 399);
}

// The one application object of the run, made by main before any benchmark.
QApplication& App()
{
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Shown at the program's size; painted when the event loop next runs.
void Show(QWidget& window)
{
    window.resize(1000, 640);
    window.show();
}

// The event loop runs until the window is on screen and painted.
bool WaitPainted(QWidget& window)
{
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QApplication::processEvents();
    return true;
}

bool ShowWindow(QWidget& window)
{
    Show(window);
    return WaitPainted(window);
}

// The main window's start as the program takes it: shown, the tab view laid
// out and the first station current, and only then back to the event loop,
// which paints it once.
bool ShowFrame(CMainFrame& frame)
{
    Show(frame);
    frame.OnResizeTabView();
    frame.OnStationChanged(frame.State().Status().CurStation(), STATION_MODIFY);
    return WaitPainted(frame);
}

void EmptyMainWindow(benchmark::State& state)
{
    App();
    for (auto _ : state) {
        QMainWindow window;
        if (!ShowWindow(window)) {
            state.SkipWithError("the window was not exposed");
            return;
        }
        benchmark::DoNotOptimize(window.winId());
    }
}

// The main window as the program starts it, on a program folder with four
// stations: built, shown, the tab view laid out and the first station current.
// The channels are not started; that is the stations' work, not the window's.
void MainFrameShown(benchmark::State& state)
{
    App();
    Session::Set(Session::WithLanguage(1));
    ShellFixture fixture;
    if (!fixture.isValid() || !fixture.WriteStations(ShellFixture::Stations())) {
        state.SkipWithError("no program folder");
        return;
    }
    for (auto _ : state) {
        CMainFrame frame(fixture.app().folder(), fixture.app().log());
        if (!ShowFrame(frame)) {
            state.SkipWithError("the window was not exposed");
            break;
        }
        benchmark::DoNotOptimize(frame.winId());
    }
    Session::Set(Session::WithLanguage(0));
}

// The network of a large installation: 254 stations in 16 groups, reached in
// each of the three ways (serial ports that are not there, TCP servers that
// nobody dials, clients that find no peer), of the shipped station types.
QList<FixtureStation> LargeNetwork()
{
    static const int kTypes[] = {1, 2, 6, 9};
    QList<FixtureStation> stations;
    for (int i = 0; i < 254; ++i) {
        const int comm = 1 + i % 3;
        stations.append({u"Station %1"_s.arg(i + 1, 3, 10, QChar(u'0')), i + 1,
                         u"Group %1"_s.arg(i % 16 + 1, 2, 10, QChar(u'0')), kTypes[i % 4], comm,
                         comm == 1 ? 5000 : UnusedTcpPort(), i % 32 + 1});
    }
    return stations;
}

// A program folder as a user's start finds it: the large network, its data
// database in place, and the user that logged in last set to log in
// automatically.
bool PrepareAutoLogin(ShellFixture& fixture)
{
    if (!fixture.isValid() || !fixture.WriteStations(LargeNetwork()))
        return false;
    const ProgramConfig config(fixture.app().folder());
    DbConnection data;
    if (!data.Open(DbConnectionSettings::DataDb(fixture.app().folder(), config.DbType(), config.DbServer(),
                                                config.DbDatabase(), config.DbUid(), config.DbPwd()),
                   u"bench", DbKind::Data))
        return false;
    data.Close();
    UserRow admin;
    admin.name = u"admin"_s;
    admin.perm = 0;
    admin.checkPwd = 1;
    admin.checkAuto = 1;
    return fixture.WriteUsers({admin}) && ProgramConfig(fixture.app().folder()).SetLoginUser(u"admin"_s);
}

// A program folder as a day's use leaves it: files written seconds ago are
// read afresh by every start, as a file system with coarse times requires.
void LetFilesAge()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
}

QString BesideBenchmark(const QString& name)
{
    return QCoreApplication::applicationDirPath() + u'/' + name;
}

// The program's start as a user waits for it, against an empty Qt main window
// started the same way: each a fresh process on the same X display, timed from
// the process's start to the server mapping its main window, one of each per
// iteration so that a change of the shared machine's load falls on both alike.
// The program folder has 254 stations; the login is automatic and the splash
// stays up while the data database is tried, as for a user. The first start on
// the folder does first-start work (the display controls registered, the
// databases' logs made) and is left out. Beside the times: what each process
// holds as its window is mapped (resident memory, shared libraries).
void StartCorvaneAgainstEmpty(benchmark::State& state)
{
    ShellFixture fixture;
    if (!PrepareAutoLogin(fixture)) {
        state.SkipWithError("no program folder");
        return;
    }
    // The single-instance lock and socket go to a runtime folder of their own.
    const QTemporaryDir runtime;
    const std::map<QString, QString> environment{
        {u"QT_QPA_PLATFORM"_s, u"xcb"_s},
        {u"WAYLAND_DISPLAY"_s, QString()},
        {u"XDG_RUNTIME_DIR"_s, runtime.path()},
        {u"CORVANE_HOME"_s, fixture.app().path()},
    };
    XStart empty(BesideBenchmark(u"corvane_bench_emptywindow"_s), environment);
    XStart corvane(BesideBenchmark(u"corvane"_s), environment);
    if (!empty.Run() || !corvane.Run()) {
        state.SkipWithError(qPrintable(u"the first start failed: "_s + empty.error() + corvane.error()));
        return;
    }
    LetFilesAge();
    XStart::Clock::duration emptyTime{};
    XStart::Clock::duration corvaneTime{};
    qint64 emptyKb = 0;
    qint64 corvaneKb = 0;
    for (auto _ : state) {
        const auto emptyMapped = empty.Run();
        const auto corvaneMapped = corvane.Run();
        if (!emptyMapped || !corvaneMapped) {
            state.SkipWithError(qPrintable(u"a start failed: "_s + empty.error() + corvane.error()));
            return;
        }
        emptyTime += *emptyMapped;
        corvaneTime += *corvaneMapped;
        emptyKb += empty.LastFootprint().residentKb;
        corvaneKb += corvane.LastFootprint().residentKb;
        state.SetIterationTime(std::chrono::duration<double>(*corvaneMapped).count());
    }
    const double n = static_cast<double>(state.iterations());
    const auto ms = [n](XStart::Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() / n;
    };
    state.counters["empty_ms"] = ms(emptyTime);
    state.counters["corvane_ms"] = ms(corvaneTime);
    state.counters["ratio"] = emptyTime.count() > 0 ? ms(corvaneTime) / ms(emptyTime) : 0.0;
    // What the start holds once its window is up: resident memory and the
    // libraries mapped (the server's client library among them or not).
    state.counters["empty_rss_mb"] = double(emptyKb) / 1024.0 / n;
    state.counters["corvane_rss_mb"] = double(corvaneKb) / 1024.0 / n;
    state.counters["rss_ratio"] = emptyKb > 0 ? double(corvaneKb) / double(emptyKb) : 0.0;
    const QStringList libraries = corvane.LastFootprint().libraries;
    state.counters["corvane_libraries"] = double(libraries.size());
    state.counters["empty_libraries"] = double(empty.LastFootprint().libraries.size());
    state.counters["corvane_libpq"] =
        double(std::count_if(libraries.cbegin(), libraries.cend(), [](const QString& path) {
            return path.section(u'/', -1).startsWith(u"libpq.so"_s);
        }));
}

} // namespace

BENCHMARK(CatalogueShippedParsedOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(CatalogueShipped)->Unit(benchmark::kMillisecond);
BENCHMARK(Catalogue399ParsedOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(Catalogue399)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyMainWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(MainFrameShown)->Unit(benchmark::kMillisecond);
// The time of an iteration is the program's start; the counters give both.
BENCHMARK(StartCorvaneAgainstEmpty)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
