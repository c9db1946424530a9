// Start-up costs: the element catalogue read from its files, and the main
// window built and shown. Each has its baseline in this binary: one cold plain
// parse of the same catalogue files with the same values taken from it, and an
// empty main window shown on the same platform, both in this process and as a
// fresh process each time (the start a user waits for: the program loaded,
// the application object, the program folder, the window shown).

#include "ShellFixture.h"

#include "core/common/IniFile.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "core/registry/ElementCatalogue.h"
#include "core/registry/OperateEqu.h"
#include "core/common/AppDir.h"
#include "core/common/ProgramConfig.h"
#include "core/shell/ProgramFolder.h"
#include "core/shell/ShellGlobals.h"
#include "host/shell/CorvaneApp.h"
#include "host/shell/MainFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <memory>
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
    for (auto _ : state) {
        IniSnapshot::ForgetKept();
        COperateEqu stations;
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

void ShowWindow(QWidget& window)
{
    Show(window);
    WaitPainted(window);
}

// The main window's start as the program takes it: shown, the tab view laid
// out and the first station current, and only then back to the event loop,
// which paints it once.
bool ShowFrame(CMainFrame& frame, bool releaseDatabases)
{
    Show(frame);
    frame.OnResizeTabView();
    frame.OnStationChanged(frame.State().CurStation(), STATION_MODIFY);
    if (releaseDatabases)
        ReleaseProgramDatabases();
    return WaitPainted(frame);
}

void EmptyMainWindow(benchmark::State& state)
{
    App();
    for (auto _ : state) {
        QMainWindow window;
        ShowWindow(window);
        benchmark::DoNotOptimize(window.winId());
    }
}

// The main window as the program starts it, on a program folder with four
// stations: built, shown, the tab view laid out and the first station current.
// The channels are not started; that is the stations' work, not the window's.
void MainFrameShown(benchmark::State& state)
{
    App();
    g_nLanguage = 1;
    ShellFixture fixture;
    if (!fixture.isValid() || !fixture.WriteStations(ShellFixture::Stations())) {
        state.SkipWithError("no program folder");
        return;
    }
    for (auto _ : state) {
        CMainFrame frame;
        ShowFrame(frame, false);
        benchmark::DoNotOptimize(frame.winId());
    }
    g_nLanguage = 0;
}

constexpr char kChildVariable[] = "CORVANE_BENCH_STARTUP";

// One start in a fresh process: this binary again, told what to start. The
// first start on a program folder does first-start work (the display controls
// registered, the databases' logs made) and is left out: every start but the
// first is what is measured, once the files the first start wrote have aged.
class ChildStart
{
public:
    ChildStart(const char* what, const QString& home)
        : m_program(QFileInfo(u"/proc/self/exe"_s).canonicalFilePath()), m_env(QProcessEnvironment::systemEnvironment())
    {
        m_env.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(what));
        m_env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        if (!home.isEmpty())
            m_env.insert(u"CORVANE_HOME"_s, home);
    }

    // One start to its end; false when it failed.
    bool Run() const
    {
        QProcess child;
        child.setProcessEnvironment(m_env);
        child.setProgram(m_program);
        child.start();
        return child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }

private:
    QString m_program;
    QProcessEnvironment m_env;
};

// A program folder as a day's use leaves it: files written seconds ago are
// read afresh by every start, as a file system with coarse times requires.
void LetFilesAge()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
}

void StartProcess(benchmark::State& state, const char* what, const QString& home)
{
    const ChildStart child(what, home);
    if (!child.Run()) {
        state.SkipWithError("the first start failed");
        return;
    }
    if (!home.isEmpty())
        LetFilesAge();
    for (auto _ : state) {
        if (!child.Run()) {
            state.SkipWithError("the start failed");
            return;
        }
    }
}

void StartEmptyMainWindow(benchmark::State& state)
{
    StartProcess(state, "empty", QString());
}

void StartCorvaneMainFrame(benchmark::State& state)
{
    ShellFixture fixture;
    if (!fixture.isValid() || !fixture.WriteStations(ShellFixture::Stations())) {
        state.SkipWithError("no program folder");
        return;
    }
    StartProcess(state, "frame", fixture.app().path());
}

// Both starts in turn, one of each per iteration, so that a change of the
// shared machine's load falls on both alike; the counters give each one's
// mean and the ratio of the main window's start to the empty window's.
void StartCorvaneAgainstEmpty(benchmark::State& state)
{
    ShellFixture fixture;
    if (!fixture.isValid() || !fixture.WriteStations(ShellFixture::Stations())) {
        state.SkipWithError("no program folder");
        return;
    }
    const ChildStart empty("empty", QString());
    const ChildStart frame("frame", fixture.app().path());
    if (!empty.Run() || !frame.Run()) {
        state.SkipWithError("the first start failed");
        return;
    }
    LetFilesAge();
    qint64 emptyNs = 0;
    qint64 frameNs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const bool emptyRan = empty.Run();
        emptyNs += clock.nsecsElapsed();
        clock.start();
        const bool frameRan = frame.Run();
        frameNs += clock.nsecsElapsed();
        if (!emptyRan || !frameRan) {
            state.SkipWithError("the start failed");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["empty_ms"] = static_cast<double>(emptyNs) / n / 1e6;
    state.counters["frame_ms"] = static_cast<double>(frameNs) / n / 1e6;
    state.counters["ratio"] = emptyNs > 0 ? static_cast<double>(frameNs) / static_cast<double>(emptyNs) : 0.0;
}

// The child's side: builds and shows the window, then ends at once, as the
// measure is the time to a shown window.
int RunStartChild(int argc, char** argv, const QByteArray& what)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (what == "empty") {
        QMainWindow window;
        ShowWindow(window);
        std::_Exit(window.isVisible() ? 0 : 1);
    }
    // As the program starts, less the login and the splash, which wait for the user.
    const ProgramStart::Preparation prepared = CCorvaneApp::PrepareInBackground();
    if (!PrepareProgramFolder(nullptr, true))
        return 1;
    CCorvaneApp::RegisterControls();
    g_nLanguage = ProgramConfig().LanguageType();
    CCorvaneApp::ApplyLanguage(g_nLanguage);
    CMainFrame frame;
    const bool painted = ShowFrame(frame, true);
    std::_Exit(painted && frame.isVisible() ? 0 : 1);
}

} // namespace

BENCHMARK(CatalogueShippedParsedOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(CatalogueShipped)->Unit(benchmark::kMillisecond);
BENCHMARK(Catalogue399ParsedOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(Catalogue399)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyMainWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(MainFrameShown)->Unit(benchmark::kMillisecond);
BENCHMARK(StartEmptyMainWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StartCorvaneMainFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StartCorvaneAgainstEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();

// The benchmark program's entry: a child of the start-up benchmark starts its
// window; otherwise the benchmarks run.
int main(int argc, char** argv)
{
    const QByteArray child = qgetenv(kChildVariable);
    if (!child.isEmpty())
        return RunStartChild(argc, argv, child);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // One widget application for every benchmark, whichever runs first: a
    // benchmark that made a lesser one of its own would leave the windows of
    // those after it without a platform to be shown on.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
