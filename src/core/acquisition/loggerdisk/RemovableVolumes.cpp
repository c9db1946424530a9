/*
 * Turns lsblk's JSON into a flat list of block devices and decides which of them may be offered or
 * formatted as a logger disk. Collect walks the device tree depth first, so each device follows
 * its parent and takes over the top-level disk's name, removable and hot-plug flags, model and
 * serial. CheckFormatTarget and RemovableVolumes both reject devices whose disk carries a system
 * mount, judged over the whole list through DiskHoldsSystem, so they need the complete list from
 * List or ParseLsblk.
 */
#include "core/acquisition/loggerdisk/RemovableVolumes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace BlockDevices {

namespace {

// lsblk before 2.37 writes flags and sizes as texts ("1", "0").
bool Flag(const QJsonValue& v)
{
    // A JSON boolean is taken as it is; otherwise only the texts "1" and "true" count as set.
    if (v.isBool())
        return v.toBool();
    return v.toString() == QLatin1String("1") || v.toString() == QLatin1String("true");
}

qint64 Size(const QJsonValue& v)
{
    // A text size that does not parse, or a missing one, gives 0.
    return v.isDouble() ? static_cast<qint64>(v.toDouble()) : v.toString().toLongLong();
}

void Collect(const QJsonArray& array, const BlockDevice* parent, QList<BlockDevice>& out)
{
    for (const QJsonValue& item : array) {
        const QJsonObject o = item.toObject();
        BlockDevice d;
        d.name = o.value(QLatin1String("name")).toString();
        d.path = o.value(QLatin1String("path")).toString();
        // Without a path field the path is built from the name: sdb1 gives /dev/sdb1.
        if (d.path.isEmpty())
            d.path = QLatin1String("/dev/") + d.name;
        d.type = o.value(QLatin1String("type")).toString();
        d.readOnly = Flag(o.value(QLatin1String("ro")));
        d.size = Size(o.value(QLatin1String("size")));
        d.label = o.value(QLatin1String("label")).toString();
        d.fstype = o.value(QLatin1String("fstype")).toString();
        for (const QJsonValue& m : o.value(QLatin1String("mountpoints")).toArray()) {
            // Empty entries, such as the null mount point of an unmounted device, are dropped.
            if (!m.toString().isEmpty())
                d.mountpoints.append(m.toString());
        }
        if (parent) {
            // parent->disk already holds the top-level name, so grandchildren, such as a mapper
            // device on a partition, also name the physical disk.
            d.disk = parent->disk;
            d.removable = parent->removable;
            d.hotplug = parent->hotplug;
            d.model = parent->model;
            d.serial = parent->serial;
        } else {
            d.disk = d.name;
            d.removable = Flag(o.value(QLatin1String("rm")));
            d.hotplug = Flag(o.value(QLatin1String("hotplug")));
            d.model = o.value(QLatin1String("model")).toString().trimmed();
            d.serial = o.value(QLatin1String("serial")).toString().trimmed();
        }
        out.append(d);
        const BlockDevice self = d;
        Collect(o.value(QLatin1String("children")).toArray(), &self, out);
    }
}

bool IsSystemMount(const QString& m)
{
    static const QStringList kSystem{QStringLiteral("/"), QStringLiteral("/usr"), QStringLiteral("/var"),
                                     QStringLiteral("/home"), QStringLiteral("/opt"), QStringLiteral("/srv"),
                                     QStringLiteral("/etc"), QStringLiteral("[SWAP]")};
    // Besides the exact list, /boot and anything under it count, for example /boot/efi; /home2
    // does not.
    return kSystem.contains(m) || m == QLatin1String("/boot") || m.startsWith(QLatin1String("/boot/"));
}

bool DiskHoldsSystem(const QList<BlockDevice>& devices, const QString& disk)
{
    for (const BlockDevice& d : devices) {
        if (d.disk != disk)
            continue;
        for (const QString& m : d.mountpoints) {
            if (IsSystemMount(m))
                return true;
        }
    }
    return false;
}

} // namespace

QList<BlockDevice> ParseLsblk(const QByteArray& json)
{
    QList<BlockDevice> out;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    Collect(doc.object().value(QLatin1String("blockdevices")).toArray(), nullptr, out);
    return out;
}

QList<BlockDevice> List()
{
    QProcess lsblk;
    lsblk.start(QStringLiteral("lsblk"),
                {QStringLiteral("-J"), QStringLiteral("-b"), QStringLiteral("-o"),
                 QStringLiteral("NAME,PATH,TYPE,RM,HOTPLUG,RO,SIZE,MODEL,SERIAL,LABEL,FSTYPE,MOUNTPOINTS")});
    // -b gives sizes in bytes. A run that does not finish within 10 seconds, crashes or exits
    // non-zero yields an empty list.
    if (!lsblk.waitForFinished(10000) || lsblk.exitStatus() != QProcess::NormalExit || lsblk.exitCode() != 0)
        return {};
    return ParseLsblk(lsblk.readAllStandardOutput());
}

const BlockDevice* Find(const QList<BlockDevice>& devices, const QString& devicePath)
{
    // The pointer points into devices and stays valid only while that list is unchanged.
    for (const BlockDevice& d : devices) {
        if (d.path == devicePath)
            return &d;
    }
    return nullptr;
}

FormatVerdict CheckFormatTarget(const QList<BlockDevice>& devices, const QString& devicePath)
{
    const BlockDevice* d = Find(devices, devicePath);
    if (!d)
        return FormatVerdict::NotFound;
    // The order of the checks decides the verdict: a read-only partition on the system's disk
    // reports SystemDisk.
    if (d->type != QLatin1String("disk") && d->type != QLatin1String("part"))
        return FormatVerdict::NotAVolume;
    if (!d->removable && !d->hotplug)
        return FormatVerdict::NotRemovable;
    if (DiskHoldsSystem(devices, d->disk))
        return FormatVerdict::SystemDisk;
    if (d->readOnly)
        return FormatVerdict::ReadOnly;
    return FormatVerdict::Allowed;
}

QList<RemovableVolume> RemovableVolumes(const QList<BlockDevice>& devices)
{
    QList<RemovableVolume> out;
    for (const BlockDevice& d : devices) {
        // Only mounted volumes with a file system are offered; read-only ones are not excluded
        // here, unlike in CheckFormatTarget.
        if (d.mountpoints.isEmpty() || d.fstype.isEmpty())
            continue;
        if (CheckFormatTarget(devices, d.path) == FormatVerdict::NotAVolume || (!d.removable && !d.hotplug)
            || DiskHoldsSystem(devices, d.disk))
            continue;
        // The first mount point becomes the folder the disk files go into.
        out.append({d.path, d.mountpoints.first(), d.label, d.size, d.model, d.serial});
    }
    return out;
}

bool SameIdentity(const BlockDevice& a, const BlockDevice& b)
{
    // Mount points and the read-only flag are not compared, so a volume mounted elsewhere keeps
    // its identity.
    return a.path == b.path && a.size == b.size && a.model == b.model && a.serial == b.serial
        && a.label == b.label && a.fstype == b.fstype;
}

} // namespace BlockDevices
