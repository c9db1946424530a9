#include "TempAppDir.h"

TempAppDir::TempAppDir(Contents contents)
{
    m_valid = m_dir.isValid() && (contents == Contents::Empty || folder().Fill());
}

QString TempAppDir::filePath(QStringView relative) const
{
    return folder().Path(relative);
}
