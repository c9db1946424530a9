#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// While it lives, PATH names only a folder of its own: a program the code
// under test looks up by name is missing there, or is the script the test
// put in its place. Such a script can count on the shell's builtins only.
class ProgramsOnPath
{
public:
    ProgramsOnPath() : m_saved(qgetenv("PATH")) { qputenv("PATH", m_folder.path().toUtf8()); }
    ~ProgramsOnPath() { qputenv("PATH", m_saved); }
    ProgramsOnPath(const ProgramsOnPath&) = delete;
    ProgramsOnPath& operator=(const ProgramsOnPath&) = delete;

    // Puts the script in the folder as the program `name`; false when it cannot.
    bool Add(const QString& name, const QByteArray& script) const
    {
        QFile file(FilePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(script) == script.size()
            && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString FilePath(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
    QByteArray m_saved;
};
