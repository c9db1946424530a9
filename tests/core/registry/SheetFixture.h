#pragma once

#include "RecordingMessageBox.h"
#include "TempAppDir.h"

#include "core/registry/StationRecord.h"
#include "core/registry/UserDefEle.h"
#include "core/shell/MainFrameSheetHost.h"
#include "core/shell/MainFrameState.h"

#include <QObject>
#include <QStringList>

// The frame state on a fresh program folder with its station database, a
// station-sheet host over it, and the frame's part of a published change:
// an added station is saved and becomes current, a changed one is stored.
class SheetFixture : public QObject
{
    Q_OBJECT

public:
    // The interface language (0 Chinese, else English) is set before the catalogue loads.
    explicit SheetFixture(int language = 1);
    ~SheetFixture() override;

    // A station saved in equ under the next number (serial, never opened).
    int AddSaved(CStationRecord record);
    // A user element of the station, saved.
    void AddUserElement(int FacIndex, int code, int parent, const QString& name);
    // The rows of elepro, "FacIndex:UserEle:ParentEle:UserDefName" in order.
    QStringList ElementRows();
    // The stored ResCmd of the station.
    QString StoredResCmd(int FacIndex);
    // Texts of the message boxes shown, in order.
    QStringList Texts() const;

    TempAppDir app;
    RecordingMessageBox boxes;
    MainFrameState state{app.folder(), app.log()};
    MainFrameSheetHost host{state.Registry(), state.Status(), state, state.Comms()};
    QList<int> published;   // the change codes the frame received
};
