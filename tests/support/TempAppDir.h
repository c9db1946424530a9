#pragma once

#include "core/common/ProgramFolder.h"

#include <QString>
#include <QStringView>
#include <QTemporaryDir>

// Points g_strAppDir at a fresh temporary program folder filled by InitAppDir
// (or left empty), and puts the old value back when it goes.
class TempAppDir
{
public:
    enum class Contents { Defaults, Empty };
    explicit TempAppDir(Contents contents = Contents::Defaults);
    ~TempAppDir();
    TempAppDir(const TempAppDir&) = delete;
    TempAppDir& operator=(const TempAppDir&) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    ProgramFolder folder() const { return ProgramFolder(m_dir.path()); }
    // path() + "/" + relative
    QString filePath(QStringView relative) const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
    bool m_valid = false;
};
