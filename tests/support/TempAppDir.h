#pragma once

#include "core/common/LogFile.h"
#include "core/common/ProgramFolder.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTemporaryDir>

// A fresh temporary program folder, filled with its defaults (or left empty),
// with the communication log of that folder, for a test to hand to what it
// builds; removed when it goes.
class TempAppDir
{
public:
    enum class Contents { Defaults, Empty };
    explicit TempAppDir(Contents contents = Contents::Defaults);
    TempAppDir(const TempAppDir&) = delete;
    TempAppDir& operator=(const TempAppDir&) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    ProgramFolder folder() const { return ProgramFolder(m_dir.path()); }
    CLogFile& log() { return m_log; }
    const CLogFile& log() const { return m_log; }
    // folder().Path(relative)
    QString filePath(QStringView relative) const;
    // The lines the log holds so far.
    QStringList LogLines() const;

private:
    QTemporaryDir m_dir;
    CLogFile m_log{folder()};
    bool m_valid = false;
};
