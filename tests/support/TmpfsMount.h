#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of its own (tmpfs) that can be filled to the last byte.
// It is mounted in a mount namespace of the calling thread's own, which the
// threads and programs it starts afterwards inherit (a thread started before
// does not see it): nothing is mounted on the machine, and the mount goes with
// the test process, however that ends. Needs root (CAP_SYS_ADMIN), also root
// of a user namespace (AsRoot.h).
class TmpfsMount
{
public:
    TmpfsMount() = default;
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    // False with the reason when it cannot be mounted here.
    bool Mount(qint64 bytes, QString* error);
    QString Path() const { return m_point.path(); }

    // Fills what room is left with one file; false with the reason when the
    // disk did not end up full.
    bool Fill(QString* error);
    // Removes that file.
    bool MakeRoom();
    qint64 BytesFree() const;

private:
    QTemporaryDir m_point;
    bool m_mounted = false;
};
