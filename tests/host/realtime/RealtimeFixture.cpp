/*
 * Builds a realtime data view over a CommFixture frame and gives tests helpers to add stations,
 * select one and feed records to it. The constructor registers the display controls, loads element
 * info and hooks a RealtimeIntake into the frame's comms before making the view. It then connects
 * the frame's realtimeData signal to the view. Requests the view would send are recorded in
 * requests. The destructor drops the view first and then unhooks the intake.
 */
#include "RealtimeFixture.h"

#include "RecordAt.h"

#include "core/acquisition/OneData.h"
#include "core/common/ResStrings.h"
#include "core/controls/ControlFactory.h"
#include "core/controls/ControlRegistrar.h"
#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellGlobals.h"
#include "core/common/Session.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

RealtimeFixture::RealtimeFixture(int workMode, int language)
{
    // Without a valid app folder nothing else is set up.
    if (!f.app.isValid())
        return;
    Session::Set(Session::WithLanguage(language));
    // m_valid tells whether registering the controls succeeded.
    m_valid = ControlRegistrar::RegisterControlsOnce(
        f.app.filePath(u"regocx.ini"_s), ControlRegistryPath(f.app.folder()),
        ControlRegistrar::DisplayControlModules(QCoreApplication::applicationDirPath()));
    f.frame->Registry().Catalogue().InitEleInfo(f.app.folder());
    intake = std::make_unique<RealtimeIntake>(f.frame->Registry(), f.frame->Status(), f.app.folder(), f.app.log());
    // The comms keeps only a pointer to the intake, so the destructor must clear it before the
    // intake is destroyed.
    f.frame->Comms().SetRecordIntake(intake.get());
    view = std::make_unique<CCurDataFormView>(*f.frame, f.frame->Status(), f.frame->Comms(), intake.get(), workMode,
                                              Controls());
    // Records each requested FacIndex and reports success, so tests can check which stations were
    // asked for.
    view->SetRequestSender([this](int FacIndex) {
        requests.append(FacIndex);
        return true;
    });
    QObject::connect(f.frame.get(), &MainFrameState::realtimeData, view.get(),
                     [this](int FacIndex, const COneData& record) { view->OnRealtimeData(&record, FacIndex); });
    // Called last, once the intake, the sender and the signal are all wired.
    view->OnInitialUpdate();
}

RealtimeFixture::~RealtimeFixture()
{
    // The view goes first because it was given the intake and the comms.
    view.reset();
    if (f.frame)
        f.frame->Comms().SetRecordIntake(nullptr);
}

// Element code lists for the station kinds, in channel order; AddStation takes at most the first
// 16.
QList<int> RealtimeFixture::WeatherCodes()
{
    return {101, 102, 127, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 117, 125, 103};
}

QList<int> RealtimeFixture::WindCodes()
{
    return {108, 109, 143, 144, 129, 130, 101};
}

QList<int> RealtimeFixture::PortableCodes()
{
    return {101, 102, 127, 108, 109, 104, 125, 131, 132, 117};
}

QList<int> RealtimeFixture::EvaporationCodes()
{
    return {155, 171, 164, 161, 163, 160, 162, 159, 110, 104, 156, 157, 158, 165, 166, 167};
}

int RealtimeFixture::AddStation(const QString& name, int type, const QList<int>& codes, int comm, quint16 port,
                                bool start)
{
    CStationRecord record = CommFixture::Station(name, type, 1, comm);
    int channels[16];
    std::fill(std::begin(channels), std::end(channels), 100);
    // Codes beyond 16 are ignored; channels without a code keep 100.
    for (int i = 0; i < codes.size() && i < 16; ++i)
        channels[i] = codes[i];
    record.SetChannelElements(channels);
    record.NetRPort = port;
    // 0 means the station could not be added, or added and started.
    if (!(start ? f.AddAndStart(record) : f.Add(record)))
        return 0;
    // Refreshed after every add so that the new station's codes have ranges.
    f.frame->Registry().Catalogue().FillStationElementRanges();
    // Returns the station count after adding.
    return f.frame->GetStationCount();
}

void RealtimeFixture::Select(int FacIndex)
{
    f.MakeCurrent(FacIndex);
    view->OnStationChanged(f.frame->Status().CurStation(), STATION_SELECT);
}

COneData RealtimeFixture::Record(int minute, int second, const QList<double>& values)
{
    // Every record has the same fixed date and hour and is marked valid; values beyond 16 are
    // ignored.
    COneData record = RecordAt(2024, 5, 17, 8, minute, second);
    record.valid = 1;
    for (int i = 0; i < values.size() && i < 16; ++i)
        record.value[static_cast<size_t>(i)] = values[i];
    return record;
}

void RealtimeFixture::Feed(int FacIndex, const QList<double>& values, int second, const QList<int>& extra,
                           const QList<int>& flags)
{
    // Minute 30 always, so tests tell records apart by their second.
    COneData record = Record(30, second, values);
    for (int i = 0; i < extra.size() && i < 16; ++i)
        record.extra[static_cast<size_t>(i)] = extra[i];
    for (int i = 0; i < flags.size() && i < 16; ++i)
        record.flags[static_cast<size_t>(i)] = flags[i];
    f.frame->Comms().RealtimeRecord(FacIndex, record);
}

void RealtimeFixture::ShowAt(QSize size)
{
    view->resize(size);
    view->show();
    // LayoutControls is called directly with the same size rather than left to the resize.
    view->LayoutControls(size.width(), size.height());
}
