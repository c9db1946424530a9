#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Block devices as the system lists them (lsblk's JSON), and which of them a
// person may pick as a logger disk: mounted volumes on removable or hot-plug
// disks that carry no part of the running system.
struct BlockDevice
{
    QString name;        // sdb1
    QString path;        // /dev/sdb1
    QString type;        // disk, part, loop, rom, crypt, lvm ...
    QString disk;        // name of the top-level device it belongs to (itself for a disk)
    bool removable = false; // of its disk
    bool hotplug = false;   // of its disk
    bool readOnly = false;
    qint64 size = 0;
    QString model;       // of its disk
    QString serial;      // of its disk
    QString label;
    QString fstype;
    QStringList mountpoints;
};

struct RemovableVolume
{
    QString device;      // /dev/sdb1
    QString root;        // mount point, the folder the disk files go into
    QString label;
    qint64 size = 0;
    QString model;
    QString serial;      // of its disk: with path, size and model it tells one stick from another
};

enum class FormatVerdict
{
    Allowed,
    NotFound,     // no such device (any more)
    NotAVolume,   // a CD, a loop device, a mapper ...: not a disk or partition
    NotRemovable, // neither removable nor hot-plug
    SystemDisk,   // its disk holds the running system (/, /boot, /usr, swap ...)
    ReadOnly,
};

namespace BlockDevices {

// Parses `lsblk -J -b -o NAME,PATH,TYPE,RM,HOTPLUG,RO,SIZE,MODEL,SERIAL,LABEL,FSTYPE,MOUNTPOINTS`;
// children come after their parent and take over their disk's removable,
// hot-plug, model and serial.
QList<BlockDevice> ParseLsblk(const QByteArray& json);

// Runs lsblk; an empty list when it cannot be run.
QList<BlockDevice> List();

// The volumes that can be picked as a logger disk, in the order of the list.
QList<RemovableVolume> RemovableVolumes(const QList<BlockDevice>& devices);

// Whether the device may be formatted.
FormatVerdict CheckFormatTarget(const QList<BlockDevice>& devices, const QString& devicePath);

const BlockDevice* Find(const QList<BlockDevice>& devices, const QString& devicePath);

// Same device, same medium: size, model, serial, label and file system unchanged.
bool SameIdentity(const BlockDevice& a, const BlockDevice& b);

} // namespace BlockDevices
