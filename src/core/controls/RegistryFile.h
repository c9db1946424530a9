#pragma once

#include "core/common/AtomicFile.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The class registry of the program folder: a tree of keys below the classes
// root, each with a default value ("" name) and named values, kept in one text
// file (a "[key path]" line, then one "name"="value" line per value, "@" for
// the default value). Key paths use '\' and compare without case. Changes are
// made on a loaded copy and written back whole; Lock() keeps another process
// from writing in between.
class RegistryFile
{
public:
    explicit RegistryFile(QString path);

    const QString& path() const { return m_path; }

    // Reads the file; a missing file is an empty registry. False when it cannot be read.
    bool Load();
    // Replaces the file whole with the registry, unless it holds that already;
    // false, the file as it was and the reason in `error`, when it cannot be
    // written.
    bool Save(QString* error = nullptr, AtomicFile::Sync sync = AtomicFile::Sync::ToDisk) const;

    bool KeyExists(const QString& key) const;
    // The value (name "" is the default value); empty when the key or value is missing.
    QString Value(const QString& key, const QString& name = QString()) const;
    bool HasValue(const QString& key, const QString& name = QString()) const;
    // Creates the key (and every missing parent).
    void CreateKey(const QString& key);
    void SetValue(const QString& key, const QString& name, const QString& value);
    // Removes the key with every sub-key.
    void DeleteTree(const QString& key);
    // Removes the key when it has neither values nor sub-keys.
    void DeleteIfEmpty(const QString& key);
    // Direct sub-key names of a key.
    QStringList SubKeys(const QString& key) const;
    // Every key path, in order.
    QStringList Keys() const;

private:
    struct Key {
        QString path;
        QMap<QString, QString> values;
    };
    struct Parsed;
    static Parsed& LastParsed();
    static QString Fold(const QString& key);
    void Parse(const QString& text);

    QString m_path;
    QMap<QString, Key> m_keys;
};
