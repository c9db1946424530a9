// Repaint of each display control at 200 x 200, as the real-time view repaints
// up to 16 of them per station per record. Baseline: a bare panel (white fill,
// frame, one band and one centred text), the least any panel paint does. The
// curve chart's paint per record has its own baseline: the whole chart painted.

#include "controls/api/ControlModule.h"
#include "controls/common/MeterPaint.h"
#include "controls/dunmarl/DunmarlCtrl.h"
#include "controls/ferrow/FerrowCtrl.h"
#include "controls/grelmot/GrelmotCtrl.h"
#include "controls/keswyn/KeswynCtrl.h"
#include "controls/vantrel/VantrelCtrl.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

constexpr QSize kSize(200, 200);

void EnsureGui()
{
    // Kept to the end of the process: fonts and the platform outlive every benchmark.
    static QCoreApplication* app = [] () -> QCoreApplication* {
        if (QCoreApplication::instance())
            return QCoreApplication::instance();
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "corvane_bench";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    benchmark::DoNotOptimize(app);
}

ControlModule& Module(const char* name)
{
    static std::map<QString, std::unique_ptr<ControlModule>> modules;
    auto& slot = modules[QString::fromLatin1(name)];
    if (!slot)
        slot = std::make_unique<ControlModule>(QString::fromLatin1(name), [] { return nullptr; }, [] { return nullptr; });
    return *slot;
}

void Repaint(benchmark::State& state, IControl& control)
{
    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    const QRect bounds(QPoint(0, 0), kSize);
    for (auto _ : state) {
        QPainter p(&target);
        control.OnDraw(&p, bounds, bounds);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_Baseline_BarePanel(benchmark::State& state)
{
    EnsureGui();
    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        MeterPaint::FillAndFrame(p, target.rect());
        MeterPaint::FillArgb(p, QRect(0, 0, 200, 21), 0x60C8C8C8u);
        p.setFont(MeterPaint::TextFont());
        MeterPaint::CenteredText(p, QRect(0, 0, 200, 21), QStringLiteral("气温"), Qt::black);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_Baseline_BarePanel);

void BM_RepaintDunmarl(benchmark::State& state)
{
    EnsureGui();
    CDunmarlCtrl ctrl(Module("dunmarl"));
    ctrl.SetTile(QStringLiteral("风速"), QStringLiteral("风向"));
    ctrl.SetSpeedValue(6.3, QString());
    ctrl.SetDirValue(225, QString());
    Repaint(state, ctrl);
}
BENCHMARK(BM_RepaintDunmarl);

void BM_RepaintKeswyn(benchmark::State& state)
{
    EnsureGui();
    CKeswynCtrl ctrl(Module("keswyn"));
    ctrl.SetTile(QStringLiteral("气温"));
    ctrl.SetUnit(QStringLiteral("℃"));
    ctrl.SetRange(-40, 60);
    ctrl.SetColorType(5);
    ctrl.SetValue(23.4, QString());
    Repaint(state, ctrl);
}
BENCHMARK(BM_RepaintKeswyn);

void BM_RepaintFerrow(benchmark::State& state)
{
    EnsureGui();
    CFerrowCtrl ctrl(Module("ferrow"));
    ctrl.SetTile(QStringLiteral("气压"));
    ctrl.SetUnit(QStringLiteral("hPa"));
    ctrl.SetValue(1013.25, QString());
    Repaint(state, ctrl);
}
BENCHMARK(BM_RepaintFerrow);

void BM_RepaintVantrel(benchmark::State& state)
{
    EnsureGui();
    CVantrelCtrl ctrl(Module("vantrel"));
    ctrl.InitializeWave();
    ctrl.SetBottomValue(3.2, QString());
    ctrl.PlotChart({12, 9, 6, 4, 3, 2, 2, 3, 5, 7, 6, 4, 3, 5, 8, 11}, 16);
    Repaint(state, ctrl);
}
BENCHMARK(BM_RepaintVantrel);

// The real-time page's curve chart (its size on the 1100 x 820 page) with
// each record of the current station: a point added and the chart painted
// over the kept picture of its unchanging parts. Baseline: the same with the
// whole chart painted each time.
void ChartPerRecord(benchmark::State& state, bool keepPicture)
{
    EnsureGui();
    constexpr QSize kChartSize(1046, 355);
    CGrelmotCtrl ctrl(Module("grelmot"));
    ctrl.m_keepPicture = keepPicture;
    ctrl.SetTitle(QStringLiteral("气温"));
    ctrl.SetUnit(QStringLiteral("℃"));
    ctrl.SetLowerBound(-10);
    ctrl.SetUpperBound(40);
    int n = 0;
    const auto addPoint = [&] {
        const QString time = QStringLiteral("2024-05-17 %1:%2:%3")
                                 .arg(n / 3600 % 24, 2, 10, QChar(u'0'))
                                 .arg(n / 60 % 60, 2, 10, QChar(u'0'))
                                 .arg(n % 60, 2, 10, QChar(u'0'));
        ctrl.AddPoint(15 + 10 * std::sin(n / 7.0), 0, time);
        ++n;
    };
    while (n < 200)
        addPoint();
    QImage target(kChartSize, QImage::Format_ARGB32_Premultiplied);
    const QRect bounds(QPoint(0, 0), kChartSize);
    for (auto _ : state) {
        addPoint();
        QPainter p(&target);
        ctrl.OnDraw(&p, bounds, bounds);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_ChartPerRecord(benchmark::State& state)
{
    ChartPerRecord(state, true);
}
BENCHMARK(BM_ChartPerRecord);

void BM_Baseline_ChartPerRecordWhole(benchmark::State& state)
{
    ChartPerRecord(state, false);
}
BENCHMARK(BM_Baseline_ChartPerRecordWhole);

} // namespace
