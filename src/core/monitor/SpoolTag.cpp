#include "core/monitor/SpoolTag.h"

#include "core/common/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

QString MachineId()
{
    const QByteArray id = QSysInfo::machineUniqueId();
    return id.isEmpty() ? QSysInfo::machineHostName() : QString::fromLatin1(id);
}

} // namespace

QString SpoolTag(const QString& dir, const QString& fallback)
{
    const QString path = QDir(dir).filePath(u"spool.id"_s);
    const QString machine = MachineId();
    const QString folder = QFileInfo(dir).canonicalFilePath();
    // The tag, then the machine and the folder it belongs to; a file of one
    // line is from before they were kept, and is taken to be this folder's.
    QStringList lines;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    file.close();
    QUuid tag = lines.isEmpty() ? QUuid() : QUuid::fromString(lines.constFirst().trimmed());
    const bool ours = lines.size() == 1 || (lines.size() == 3 && lines[1] == machine && lines[2] == folder);
    if (!tag.isNull() && ours && lines.size() == 3)
        return tag.toString(QUuid::WithoutBraces);
    const bool keep = !tag.isNull() && ours;
    if (!keep)
        tag = QUuid::createUuid();
    const QString text = tag.toString(QUuid::WithoutBraces);
    const bool saved = AtomicFile::Replace(path, (text + u'\n' + machine + u'\n' + folder + u'\n').toUtf8());
    // A tag that could not be kept names nothing the next run would find.
    return saved || keep ? text : fallback;
}
