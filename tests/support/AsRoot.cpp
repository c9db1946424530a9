/*
 * Decides whether a test needing root goes on in this process, is run again under unshare as root
 * of a new user namespace, or cannot run at all. TestFunction builds the function name, with the
 * data row when there is one, for that second command line.
 */
#include "AsRoot.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace AsRoot {

Root RootOrRunAgain(const QString& testClass, const QString& function, int wholeMs, QString* error)
{
    // Effective uid 0: the caller goes on here.
    if (geteuid() == 0)
        return Root::Here;
    QProcess probe;
    // A trial run of true in a new user namespace shows whether unshare is allowed; a failure to
    // finish, a crash or a nonzero exit means Cannot.
    probe.start(u"unshare"_s, {u"--user"_s, u"--map-root-user"_s, u"true"_s});
    if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return Root::Cannot;
    QProcess self;
    self.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs this test binary again for the one class and function, with its output forwarded into
    // this run's.
    self.start(u"unshare"_s, {u"--user"_s, u"--map-root-user"_s, QCoreApplication::applicationFilePath(),
                              u"-class"_s, testClass, function});
    // error is left untouched on success, so the caller's empty string means the run passed; a
    // timeout still returns RanAgain, with the error set.
    if (!self.waitForFinished(wholeMs))
        *error = u"the run as root did not end in time"_s;
    else if (self.exitStatus() != QProcess::NormalExit || self.exitCode() != 0)
        *error = u"the run as root failed"_s;
    return Root::RanAgain;
}

QString TestFunction(const char* function)
{
    const char* row = QTest::currentDataTag();
    const QString name = QString::fromLatin1(function);
    // E.g. "screenshots:English" in a data-driven test, or just "screenshots" when there is no
    // current row.
    return row ? name + u':' + QString::fromUtf8(row) : name;
}

} // namespace AsRoot
