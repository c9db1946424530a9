#include "TempAppDir.h"

TempAppDir::TempAppDir(Contents contents)
{
    m_valid = m_dir.isValid() && (contents == Contents::Empty || folder().Fill());
}

QString TempAppDir::filePath(QStringView relative) const
{
    return m_dir.path() + u'/' + relative;
}
