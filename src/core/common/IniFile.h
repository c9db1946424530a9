#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// A file's sections and keys parsed once, answering any number of reads by the
// same rules as IniFile's readers, as the file stood when it was read. For
// loaders that read many keys of one file: a catalogue of hundreds of elements
// is one parse, not one per key.
class IniSnapshot
{
public:
    IniSnapshot() = default;

    // An unreadable or missing file gives an empty snapshot: every read its default.
    static IniSnapshot Load(const QString& path);
    // File bytes, decoded as IniFile::DecodeText does.
    static IniSnapshot Parse(const QByteArray& bytes);
    // Drops every parse kept for later loads, as a fresh process has none.
    static void ForgetKept();

    QString ReadString(QStringView section, QStringView key, const QString& def = QString()) const;
    int ReadInt(QStringView section, QStringView key, int def = 0) const;
    bool HasKey(QStringView section, QStringView key) const;
    // The keys of the first section of that name, each name once, in file order.
    QStringList Keys(QStringView section) const;

private:
    // Views into m_text, which the snapshot keeps and never changes: a parse
    // allocates nothing per key.
    struct Entry
    {
        QStringView key;
        QStringView value;   // trimmed, quotes still on
    };
    using Section = std::vector<Entry>;

    const Section* FindSection(QStringView name) const;
    const Entry* FindEntry(QStringView section, QStringView key) const;

    QString m_text;
    std::vector<Section> m_sections;
    QHash<QString, qsizetype> m_firstSection;   // case-folded name → first section of that name
};

// INI files with the rules of the Windows private-profile functions, which the
// program's files were written for: section and key names compare without case,
// the first matching section and key win, values are trimmed and lose one pair
// of surrounding quotes, ';' starts a comment only at the start of a line,
// integers are the leading integer of the value, and anything missing gives the
// caller's default. Files are read as UTF-8 (with or without BOM) or, failing
// that, GBK; they are written back as UTF-8 with CRLF line ends, or as GBK for
// files that programs of the old code page read too.
// Every call sees the file as it stands, so several writers see each other's
// keys (a parse is used again only while the file's stamp is unchanged);
// Snapshot() reads it once for many keys.
class IniFile
{
public:
    enum class Encoding { Utf8, Gbk };

    explicit IniFile(QString path, Encoding writeEncoding = Encoding::Utf8);

    const QString& path() const { return m_path; }

    QString ReadString(QStringView section, QStringView key, const QString& def = QString()) const;
    int ReadInt(QStringView section, QStringView key, int def = 0) const;
    bool HasKey(QStringView section, QStringView key) const;
    QStringList Keys(QStringView section) const;
    IniSnapshot Snapshot() const { return IniSnapshot::Load(m_path); }

    // One key's new value in a change of several keys.
    struct Entry
    {
        QString section;
        QString key;
        QString value;
    };

    // Sets or adds the keys (a missing section is appended) as one change of
    // the file: it is replaced whole with all of them, or left as it was.
    // False, with the reason in `error`, when it cannot be written (read-only,
    // a full disk), when a name or value would break its line, or when a GBK
    // file would have to hold a character that GBK lacks.
    bool Write(const QList<Entry>& entries, QString* error = nullptr);
    bool WriteString(QStringView section, QStringView key, const QString& value, QString* error = nullptr);
    bool WriteInt(QStringView section, QStringView key, int value, QString* error = nullptr);

    // Makes the file writable for its owner again (the Windows "normal" attribute).
    bool ClearReadOnly();

    // Decodes file bytes: UTF-8 when they are valid UTF-8 (a BOM is dropped), else GBK.
    static QString DecodeText(const QByteArray& bytes);

private:
    QString m_path;
    Encoding m_writeEncoding;
};
