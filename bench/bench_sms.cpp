// What a queued alarm message costs the GUI thread while many wait: 1,000
// messages of 1,000 stations wait for a modem that is not there, and each
// iteration hands over the next alarm of one of those stations (it joins the
// one that waits). SmsHandOver is the program's path: the service hands the
// message to the sender's thread, which joins it and writes the file there.
// SmsHandOverOldPath is the baseline, what the GUI thread did before: the
// message joined into the same queue and the whole file rewritten and synced
// on the calling thread. The second argument adds one message of that many
// bytes to those that wait (a damaged file read back), which the old path
// rewrites at every alarm.

#include "TempAppDir.h"

#include "core/common/ProgramConfig.h"
#include "core/monitor/SmsQueue.h"
#include "core/monitor/SmsService.h"
#include "core/monitor/SmsWaitingFile.h"

#include <benchmark/benchmark.h>

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPort = 5;
const QString kNumber = u"13900000001"_s;

// The alarm of station FacIndex at the n-th second of the day.
AlarmMessage Alarm(int FacIndex, int n)
{
    std::array<AlarmMessage::Line, 16> lines;
    lines[size_t(n % 3)].text = u"Air temperature=35.%1℃ Above the upper limit!"_s.arg(n % 10);
    const QString time = u"2024-05-17 %1"_s.arg(QTime(0, 0).addSecs(n % 86400).toString(u"HH:mm:ss"_s));
    return AlarmMessage::Compose(0, FacIndex, kNumber, time, u"Station %1"_s.arg(FacIndex), lines);
}

// A message of `bytes` bytes of another number, as a damaged file may hold.
AlarmMessage Large(qint64 bytes)
{
    return AlarmMessage{0, 1, u"13900000002"_s, QString(qsizetype(bytes), u'x'), 0};
}

void SmsHandOver(benchmark::State& state)
{
    const int waiting = int(state.range(0));
    // Each message that waits says so once; not a thousand lines here.
    QLoggingCategory::setFilterRules(u"corvane.sms.warning=false"_s);
    TempAppDir app;
    // The modem's port names a device that is not there: every message waits.
    ProgramConfig(app.folder()).SetSerialDevice(kPort, app.filePath(u"no-modem"));
    if (state.range(1) > 0) {
        SmsWaitingFile file(SmsWaitingFile::DefaultPath(app.folder()));
        file.Write({{Large(state.range(1)), QDateTime::currentDateTimeUtc()}});
    }
    SmsService service(app.folder(), app.log(), 1);
    if (!service.LoadLibrary()) {
        state.SkipWithError("libsms.so is not beside the benchmark");
        return;
    }
    service.SetSettings(SmsSettings{true, kPort, 9600, {kNumber, u"13900000002"_s}});
    for (int s = 1; s <= waiting; ++s)
        service.SendAlarmSms(Alarm(s, 0));
    service.WaitIdle();
    int n = 1;
    for (auto _ : state) {
        service.SendAlarmSms(Alarm(n % waiting + 1, n));
        ++n;
    }
    service.WaitIdle();
    state.counters["waiting"] = service.Waiting();
}

void SmsHandOverOldPath(benchmark::State& state)
{
    const int waiting = int(state.range(0));
    TempAppDir app;
    SmsQueue queue(SmsWaitingFile::DefaultPath(app.folder()));
    if (state.range(1) > 0)
        queue.Add(Large(state.range(1)), QDateTime::currentDateTimeUtc());
    for (int s = 1; s <= waiting; ++s)
        queue.Add(Alarm(s, 0), QDateTime::currentDateTimeUtc());
    QString error;
    queue.Save(&error);
    int n = 1;
    for (auto _ : state) {
        queue.Add(Alarm(n % waiting + 1, n), QDateTime::currentDateTimeUtc());
        if (!queue.Save(&error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        ++n;
    }
    state.counters["waiting"] = queue.Size();
}

} // namespace

BENCHMARK(SmsHandOver)->Args({1000, 0})->Args({1000, 40 << 20})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SmsHandOverOldPath)->Args({1000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SmsHandOverOldPath)->Args({1000, 40 << 20})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
