#pragma once

#include <QString>
#include <QStringView>

// The program folder: configuration (Lang), databases (Data), tools, web copies
// and backups live below it. A program's start chooses it once (FromEnvironment,
// or a folder it was told) and hands it to whatever reads or writes there; the
// folder is a plain value, so a test hands in a temporary one the same way.
class ProgramFolder
{
public:
    // The folder at root, kept without a trailing slash.
    explicit ProgramFolder(const QString& root);

    // $CORVANE_HOME when set, else Default().
    static ProgramFolder FromEnvironment();
    // $XDG_DATA_HOME/corvane (~/.local/share/corvane): where a run finds its
    // folder when nothing chose another.
    static ProgramFolder Default();

    const QString& Root() const { return m_root; }
    // Root() + "/" + relative (relative uses '/').
    QString Path(QStringView relative) const;
    // Path("Lang/config.ini")
    QString ConfigIni() const;
    // A path as the settings write it: an absolute one (or none) as it stands,
    // a relative one below the folder, cleaned.
    QString Resolve(const QString& path) const;

    // Fills what is missing: the folder, its subfolders and the defaults that
    // travel with the program (config.ini and the other Lang files). Safe to call
    // again; existing files are never overwritten. False when a folder or a
    // default file cannot be created.
    bool Fill() const;

    friend bool operator==(const ProgramFolder&, const ProgramFolder&) = default;

private:
    QString m_root;
};
