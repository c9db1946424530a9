#pragma once

#include "core/common/UniqueFd.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringList>

// A file the program rewrites is replaced whole by its new content or left as
// it was, and the caller learns which. The content goes into a temporary file
// beside the old one; every write and the last flush are checked, the file is
// synced to the disk and only then renamed over the old one, and the folder is
// synced so that the new name survives a power loss. On any failure the
// temporary file goes, the old file keeps its content, and errorString() says
// why. (Qt 6.4's QSaveFile does not check the flush inside commit(): on a full
// disk it reports success and renames an empty file over the old one.)
//
// The old file's permission bits and owner carry over; a file that did not
// exist is the owner's alone (0600) unless it is made Shared. A path that is a
// symbolic link keeps its link: the file it points to is replaced.
//
// Whole content at once: Replace(). Streamed (a long export, a PDF or picture
// writer that takes a device): open(QIODevice::WriteOnly), write, Commit().
// close() without Commit() drops what was written, as does the destructor.
//
// A file rebuilt from what is kept elsewhere (the XML snapshot from the
// database, a map tile from its server) is Sync::None: readers still see the
// old file or the new one whole, but nothing waits for the disk, and after a
// power loss the file may be the old one, or empty, until it is rebuilt.
class AtomicFile : public QIODevice
{
public:
    enum class NewFile {
        OwnerOnly,   // 0600: the program folder's settings and state
        Shared       // 0666 less the umask: exports, pictures, entries other programs read
    };
    enum class Sync {
        ToDisk,   // the file and its folder synced: the new content survives a power loss
        None      // only replaced whole: a file rebuilt from what is kept elsewhere
    };

    explicit AtomicFile(QString path, NewFile newFile = NewFile::OwnerOnly, Sync sync = Sync::ToDisk);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Writes `bytes` as the file's whole content; false, the old file as it
    // was and the reason in `error` when it cannot.
    static bool Replace(const QString& path, QByteArrayView bytes, QString* error = nullptr,
                        NewFile newFile = NewFile::OwnerOnly, Sync sync = Sync::ToDisk);

    // Removes the temporary files that writers of `files` killed in the
    // middle of a rewrite left beside them for good: only AtomicFile's own
    // names (".<file>.<6 letters or digits>"), regular files of this user
    // that no writer holds (a writer locks its temporary file while it
    // writes). Nothing else is touched. Gives the paths removed.
    static QStringList RemoveLeftovers(const QStringList& files);

    const QString& path() const { return m_path; }

    // Makes the temporary file; only WriteOnly (Unbuffered and Truncate are implied).
    bool open(OpenMode mode) override;
    // Puts what was written in the file's place; false (the old file as it
    // was, the reason in errorString()) when any write, the flush, the sync or
    // the rename failed. Also false when the folder could not be synced after
    // the rename: the new content is in place then, but may not survive a
    // power loss. (Sync::None syncs neither.)
    bool Commit();
    // Drops what was written; the old file stays as it was.
    void close() override;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool Fail(int code);
    bool FlushPending();
    void Discard();

    QString m_path;
    NewFile m_newFile;
    Sync m_sync;
    QString m_target;      // the file replaced: m_path with its links followed
    QString m_temp;
    UniqueFd m_fd;
    bool m_failed = false;
    QByteArray m_pending;
};
