#pragma once

#include <QString>

// Makes a file read-only for this process while the object lives, and writable
// again afterwards: mode 0444 (a folder keeps its search bits, so that nothing
// new can be made in it but its files stay reachable), and for root (whom
// modes do not stop) the file system's immutable flag. Where neither holds (root on a file system or in a
// container without that flag), isReadOnly() is false and the caller must refuse
// the writes another way.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool isReadOnly() const { return m_readOnly; }

private:
    QString m_path;
    bool m_immutable = false;
    bool m_readOnly = false;
};
