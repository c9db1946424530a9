#include "core/common/LogFile.h"

#include "core/common/ProgramFolder.h"
#include "core/common/UniqueFd.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

CLogFile::CLogFile(const ProgramFolder& folder) : m_path(folder.Path(u"Lang/SystemRecord.log")) {}

void CLogFile::WriteLog(const QString& text)
{
    QString message = text;
    message.replace(u"\r\n"_s, u" "_s);
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    Write((stamp + u' ' + message + u"\r\n"_s).toUtf8());
}

void CLogFile::Write(const QByteArray& line)
{
    const QByteArray path = QFile::encodeName(m_path);
    const std::lock_guard<std::mutex> guard(m_lock);
    // O_APPEND keeps a line whole at the end even when another program appends too.
    const UniqueFd fd(::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!fd.isValid())
        return;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return;
    // The size is tested before the line is written: the file may end up one
    // line above the limit, and the line that finds it too large starts the new one.
    if (info.st_size > kMaxSize && ::ftruncate(fd.get(), 0) != 0)
        return;
    fd.WriteAll(line.constData(), static_cast<std::size_t>(line.size()));
}
