/*
 * Builds a real frame state on a temporary program folder and lets tests act as the frame when a
 * sheet publishes a station change. The constructor sets the session language, connects the
 * station database and loads the equipment and element catalogues, in that order. The helpers then
 * seed stations and user elements straight into storage and read rows back from that database.
 */
#include "SheetFixture.h"

#include "core/common/ResStrings.h"
#include "core/shell/ShellGlobals.h"
#include "core/storage/DbConnection.h"
#include "core/common/Session.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

SheetFixture::SheetFixture(int language)
{
    Session::Set({.language = language, .userPerm = 0});
    state.Registry().ConnectDB();
    state.InitEquInfo();
    state.Registry().Catalogue().InitEleInfo(app.folder());
    // Stands in for the frame: each code is recorded, then an add stores a new station and any
    // other code updates the station at FacIndex; on success the stored copy becomes current.
    connect(&state, &MainFrameState::stationChanged, this, [this](const CStationRecord& record, int code) {
        CStationRecord copy = record;
        published.append(code);
        if (code == STATION_ADD ? state.AddStation(copy, true) : state.UpdateStation(copy.FacIndex, copy, true))
            state.Status().SetCurStation(copy);
    });
}

SheetFixture::~SheetFixture()
{
    state.CloseAllComm();
    // Puts the language back to 0 so the next fixture starts from the same session.
    Session::Set(Session::WithLanguage(0));
}

int SheetFixture::AddSaved(CStationRecord record)
{
    state.Registry().Stations().Add(record, true);
    state.Comms().Append(record);
    return record.FacIndex;
}

void SheetFixture::AddUserElement(int FacIndex, int code, int parent, const QString& name)
{
    CUserDefEle e;
    // The base element's attributes are copied first and then overwritten with the station, code
    // and name; the lookup's result is not checked.
    state.Registry().FindBaseElement(parent, e);
    e.FacIndex = FacIndex;
    e.UserEle = code;
    e.UserDefName = name;
    state.Registry().Catalogue().AddUserDefEle(e, true);
}

QStringList SheetFixture::ElementRows()
{
    QStringList rows;
    QSqlQuery q(state.Registry().StationDb().Db());
    // Sorted by station and code so that comparisons against fixed lists do not depend on insert
    // order.
    q.exec(u"SELECT FacIndex, UserEle, ParentEle, UserDefName FROM elepro ORDER BY FacIndex, UserEle"_s);
    while (q.next()) {
        rows << q.value(0).toString() + u':' + q.value(1).toString() + u':' + q.value(2).toString() + u':'
                    + q.value(3).toString();
    }
    return rows;
}

QString SheetFixture::StoredResCmd(int FacIndex)
{
    QSqlQuery q(state.Registry().StationDb().Db());
    q.prepare(u"SELECT ResCmd FROM equ WHERE FacIndex = ?"_s);
    q.addBindValue(FacIndex);
    q.exec();
    return q.next() ? q.value(0).toString() : QString();
}

QStringList SheetFixture::Texts() const
{
    QStringList texts;
    for (const RecordingMessageBox::Box& box : boxes.boxes())
        texts << box.text;
    return texts;
}
