/*
 * Builds the intake tests' temporary program folder, databases folder and frame state, adds
 * stations through the frame, and reads a file's text. MakeIntakeFolder must succeed before
 * AddIntakeStation is given its frame.
 */
#include "IntakeFolder.h"

#include "core/common/Session.h"
#include "core/registry/StationRecord.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <iterator>

bool MakeIntakeFolder(std::unique_ptr<TempAppDir>& app, std::unique_ptr<TempDatabases>& dbs,
                      std::unique_ptr<MainFrameState>& frame)
{
    Session::Set(Session::WithLanguage(1));
    app = std::make_unique<TempAppDir>();
    // The Lang folder is made before the frame state is constructed from this folder.
    if (!app->isValid() || !QDir().mkpath(app->filePath(u"Lang")))
        return false;
    dbs = std::make_unique<TempDatabases>();
    frame = std::make_unique<MainFrameState>(app->folder(), app->log());
    // On failure the objects already made stay owned by the caller's pointers.
    if (!frame->Registry().ConnectDB())
        return false;
    frame->InitEquInfo();
    frame->Registry().Catalogue().InitEleInfo(app->folder());
    return true;
}

bool AddIntakeStation(MainFrameState& frame, const QString& name, int type, int address, int element)
{
    CStationRecord r;
    r.FacName = name;
    r.FacType = type;
    r.FacAddress = address;
    r.ResCmd = CStationRecord::DefaultResCmd();
    int codes[16];
    // Every channel but the first gets code 100, which the header calls no element.
    std::fill(std::begin(codes), std::end(codes), 100);
    codes[0] = element;
    r.SetChannelElements(codes);
    return frame.AddStation(r, false);
}

QString ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
