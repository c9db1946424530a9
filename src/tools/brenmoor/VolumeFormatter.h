#pragma once

#include "core/acquisition/loggerdisk/RemovableVolumes.h"

#include <QString>

// Puts a fresh FAT file system on a volume. Blocking: the dialog runs it on a
// worker. Returns an empty text on success, else what went wrong.
class VolumeFormatter
{
public:
    virtual ~VolumeFormatter() = default;
    virtual QString Format(const BlockDevice& volume) = 0;
};

// Through the system's disk service over D-Bus: unmount, format, mount again,
// each step authorised by the service's own policy, so the tool needs no root.
class UDisksFormatter : public VolumeFormatter
{
public:
    QString Format(const BlockDevice& volume) override;
    // Whether the disk service answers on the system bus.
    static bool Available();
    // The service's object path of a block device: characters other than
    // letters and digits are written as _<hex>.
    static QString ObjectPath(const QString& name);
};

// Runs mkfs.vfat on the device node or image file directly; for a root
// session without the disk service and for image files. A mounted volume is
// unmounted first and mounted again at the same place afterwards.
class MkfsFormatter : public VolumeFormatter
{
public:
    QString Format(const BlockDevice& volume) override;
    // What a failed tool said, named once: util-linux and dosfstools tools
    // begin their messages with their own name already.
    static QString FailureText(const QString& program, const QString& output, int exitCode);
};
