#include "SheetFixture.h"

#include "core/common/ResStrings.h"
#include "core/shell/ShellGlobals.h"
#include "core/storage/DbConnection.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

SheetFixture::SheetFixture(int language)
{
    g_nLanguage = language;
    g_nUserPerm = 0;
    state.ConnectDB();
    state.InitEquInfo();
    state.InitEleInfo();
    connect(&state, &MainFrameState::stationChanged, this, [this](const CStationRecord& record, int code) {
        CStationRecord copy = record;
        published.append(code);
        if (code == STATION_ADD ? state.AddStation(copy, true) : state.UpdateStation(copy.FacIndex, copy, true))
            state.SetCurStation(copy);
    });
}

SheetFixture::~SheetFixture()
{
    state.CloseAllComm();
    g_nLanguage = 0;
}

int SheetFixture::AddSaved(CStationRecord record)
{
    state.Stations().Add(record, true);
    state.Comms().Append(record);
    return record.FacIndex;
}

void SheetFixture::AddUserElement(int FacIndex, int code, int parent, const QString& name)
{
    CUserDefEle e;
    state.FindBaseElement(parent, e);
    e.FacIndex = FacIndex;
    e.UserEle = code;
    e.UserDefName = name;
    state.AddUserDefEle(e, true);
}

QStringList SheetFixture::ElementRows()
{
    QStringList rows;
    QSqlQuery q(state.StationDb().Db());
    q.exec(u"SELECT FacIndex, UserEle, ParentEle, UserDefName FROM elepro ORDER BY FacIndex, UserEle"_s);
    while (q.next()) {
        rows << q.value(0).toString() + u':' + q.value(1).toString() + u':' + q.value(2).toString() + u':'
                    + q.value(3).toString();
    }
    return rows;
}

QString SheetFixture::StoredResCmd(int FacIndex)
{
    QSqlQuery q(state.StationDb().Db());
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
