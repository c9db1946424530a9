/*
 * Runs the simulator binary found beside the test executable, with its log at sent.log in a
 * temporary folder. The first line the simulator prints on standard output is taken as its device
 * path, and an empty path marks a failed start.
 */
#include "GsmSimProcess.h"

#include <QCoreApplication>
#include <QFile>

#include <signal.h>

using namespace Qt::StringLiterals;

GsmSimProcess::GsmSimProcess(const QStringList& options)
{
    if (!m_dir.isValid())
        return;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationDirPath() + u"/corvane_gsmsim"_s,
                    QStringList{u"--log"_s, m_dir.filePath(u"sent.log"_s)} + options);
    if (!m_process.waitForStarted(5000))
        return;
    // The loop ends as soon as a full line is buffered or a 5 s wait passes with no new data.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
    }
    m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

GsmSimProcess::~GsmSimProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QStringList GsmSimProcess::messages() const
{
    QFile file(m_dir.filePath(u"sent.log"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void GsmSimProcess::releaseAnswers()
{
    if (m_process.state() == QProcess::Running)
        ::kill(pid_t(m_process.processId()), SIGUSR1);
}
