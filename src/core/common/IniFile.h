#pragma once

#include <QString>
#include <QStringList>

// INI files with the rules of the Windows private-profile functions, which the
// program's files were written for: section and key names compare without case,
// the first matching section and key win, values are trimmed and lose one pair
// of surrounding quotes, ';' starts a comment only at the start of a line,
// integers are the leading integer of the value, and anything missing gives the
// caller's default. Files are read as UTF-8 (with or without BOM) or, failing
// that, GBK; they are written back as UTF-8 with CRLF line ends, or as GBK for
// files that programs of the old code page read too.
// Every call reads the file afresh, so several writers see each other's keys.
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

    // Sets or adds the key (the section is appended when missing). False when the
    // file cannot be written, for example because it is read-only, or when a GBK
    // file would have to hold a character that GBK lacks.
    bool WriteString(QStringView section, QStringView key, const QString& value);
    bool WriteInt(QStringView section, QStringView key, int value);

    // Makes the file writable for its owner again (the Windows "normal" attribute).
    bool ClearReadOnly();

    // Decodes file bytes: UTF-8 when they are valid UTF-8 (a BOM is dropped), else GBK.
    static QString DecodeText(const QByteArray& bytes);

private:
    QString m_path;
    Encoding m_writeEncoding;
};
