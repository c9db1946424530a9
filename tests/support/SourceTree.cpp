#include "SourceTree.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString SourceRoot()
{
    // CTest names the source tree; __FILE__ is relative when ccache rewrites
    // paths below its base folder, so it only serves a run by hand.
    const QString root = qEnvironmentVariable("CORVANE_SOURCE_DIR");
    if (!root.isEmpty())
        return root;
    return QFileInfo(QString::fromUtf8(__FILE__)).absoluteDir().absoluteFilePath(u"../.."_s);
}
