#include "TempAppDir.h"

#include "core/common/AppDir.h"

TempAppDir::TempAppDir(Contents contents) : m_previous(g_strAppDir)
{
    if (!m_dir.isValid())
        return;
    g_strAppDir = m_dir.path();
    m_valid = contents == Contents::Empty || folder().Fill();
}

TempAppDir::~TempAppDir()
{
    g_strAppDir = m_previous;
}

QString TempAppDir::filePath(QStringView relative) const
{
    return m_dir.path() + u'/' + relative;
}
