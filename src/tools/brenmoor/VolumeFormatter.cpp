/*
 * Formats a block device as FAT in one of two ways, each returning an empty string on success and
 * readable error text otherwise. UDisksFormatter asks the UDisks2 service on the system D-Bus to
 * unmount, format as vfat and mount again. MkfsFormatter runs umount, mkfs.vfat and mount as child
 * processes through Run. Available reports whether the UDisks2 service is registered on the bus.
 */
#include "tools/brenmoor/VolumeFormatter.h"

#include "tools/brenmoor/BrenmoorTexts.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"org.freedesktop.UDisks2"_s;

} // namespace

// Every character outside a–z, A–Z and 0–9 becomes '_' followed by its hex code; for example
// "dm-0" gives ".../block_devices/dm_2d0".
QString UDisksFormatter::ObjectPath(const QString& name)
{
    QString path = u"/org/freedesktop/UDisks2/block_devices/"_s;
    for (const QChar c : name) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            path += c;
        else
            path += u'_' + QString::number(c.unicode(), 16);
    }
    return path;
}

namespace {

QString Run(const QString& program, const QStringList& args, int timeoutMs)
{
    // The file system tools live in sbin, which an ordinary PATH leaves out.
    QString found = QStandardPaths::findExecutable(program);
    // The fallback search covers /usr/sbin and /sbin, which an ordinary PATH may leave out.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(program, {u"/usr/sbin"_s, u"/sbin"_s});
    if (found.isEmpty())
        return BrenmoorTexts::Text(BrenmoorTexts::IDS_NOT_FOUND).arg(program);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(found, args);
    // Five seconds to start. The timeouts that follow are per call: umount and mount get 60 s,
    // mkfs.vfat gets 30 min.
    if (!p.waitForStarted(5000))
        return program + u": "_s + p.errorString();
    if (!p.waitForFinished(timeoutMs)) {
        // A hung tool is killed and given two more seconds to exit before the timeout text is
        // returned.
        p.kill();
        p.waitForFinished(2000);
        return BrenmoorTexts::Text(BrenmoorTexts::IDS_TIMED_OUT).arg(program);
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return MkfsFormatter::FailureText(program, QString::fromLocal8Bit(p.readAll()), p.exitCode());
    return {};
}

} // namespace

QString MkfsFormatter::FailureText(const QString& program, const QString& output, int exitCode)
{
    // For program "umount": output "umount: /x: not mounted" is returned as is, other output gets
    // the "umount: " prefix, and empty output with exit code 32 gives "umount: 32".
    const QString said = output.trimmed();
    if (said.isEmpty())
        return program + u": "_s + QString::number(exitCode);
    if (said.startsWith(program + u':'))
        return said;
    return program + u": "_s + said;
}

bool UDisksFormatter::Available()
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    // This is false when the bus is down, has no interface, or the service is not registered.
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService).value();
}

QString UDisksFormatter::Format(const BlockDevice& volume)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return u"D-Bus: "_s + bus.lastError().message();
    const QString path = ObjectPath(volume.name);
    // With auth.no_user_interaction set to false, UDisks may ask for authentication during each
    // call.
    const QVariantMap interactive{{u"auth.no_user_interaction"_s, false}};

    QDBusInterface filesystem(kService, path, u"org.freedesktop.UDisks2.Filesystem"_s, bus);
    filesystem.setTimeout(60000);
    // The volume is unmounted only when it has mount points; a D-Bus error ends the format with
    // that message.
    if (!volume.mountpoints.isEmpty()) {
        const QDBusMessage reply = filesystem.call(u"Unmount"_s, interactive);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return reply.errorMessage();
    }
    QDBusInterface block(kService, path, u"org.freedesktop.UDisks2.Block"_s, bus);
    block.setTimeout(30 * 60 * 1000); // a large disk takes a while
    QVariantMap options = interactive;
    // update-partition-type lets UDisks set the partition's type to match the new file system.
    options.insert(u"update-partition-type"_s, true);
    const QDBusMessage formatted = block.call(u"Format"_s, u"vfat"_s, options);
    if (formatted.type() == QDBusMessage::ErrorMessage)
        return formatted.errorMessage();
    // Mounted again, so that the disk files can be created on it. The new file
    // system's interface appears on the bus a moment after the format returns.
    QString error;
    // Up to 20 tries 250 ms apart, about 5 s in all, for the new Filesystem interface to appear.
    // The volume is mounted even if it was not mounted before.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QDBusInterface fresh(kService, path, u"org.freedesktop.UDisks2.Filesystem"_s, bus);
        fresh.setTimeout(60000);
        const QDBusMessage mounted = fresh.call(u"Mount"_s, interactive);
        if (mounted.type() != QDBusMessage::ErrorMessage)
            return {};
        error = mounted.errorMessage();
        // Only errors showing that the object, interface or method is not there yet are retried;
        // any other error stops at once.
        if (mounted.errorName() != u"org.freedesktop.DBus.Error.UnknownMethod"_s
            && mounted.errorName() != u"org.freedesktop.DBus.Error.UnknownInterface"_s
            && mounted.errorName() != u"org.freedesktop.DBus.Error.UnknownObject"_s)
            break;
        QThread::msleep(250);
    }
    // This returns the last error seen, or the mount error that stopped the loop.
    return error;
}

QString MkfsFormatter::Format(const BlockDevice& volume)
{
    if (!volume.mountpoints.isEmpty()) {
        // An unmount failure is returned before mkfs.vfat runs, so a mounted file system is never
        // formatted.
        if (QString error = Run(u"umount"_s, {volume.path}, 60000); !error.isEmpty())
            return error;
    }
    if (QString error = Run(u"mkfs.vfat"_s, {u"-I"_s, volume.path}, 30 * 60 * 1000); !error.isEmpty())
        return error;
    // The volume is mounted again only if it was mounted before, and only at its first mount
    // point.
    if (!volume.mountpoints.isEmpty())
        return Run(u"mount"_s, {volume.path, volume.mountpoints.first()}, 60000);
    return {};
}
