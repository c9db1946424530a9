#pragma once

#include <QString>

#include <mutex>

class ProgramFolder;

// The communication log <program folder>/Lang/SystemRecord.log: one line per
// event, "yyyy-MM-dd hh:mm:ss message" with CRLF, UTF-8. The file is opened and
// closed for every line so that others may read, rename or delete it between
// lines, and it starts afresh once it has grown past 2 MiB. The start makes one
// for its program folder and hands it to whatever logs; it must outlive them.
class CLogFile
{
public:
    // The size beyond which the next line empties the file first.
    static constexpr long long kMaxSize = 2 * 1024 * 1024;

    explicit CLogFile(const ProgramFolder& folder);
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Writes one line; any thread. A CR+LF pair in the text becomes one blank.
    // Nothing is written (and nothing created but the file) when the Lang folder
    // is missing; a failure is not reported.
    void WriteLog(const QString& text);

    const QString& Path() const { return m_path; }

private:
    void Write(const QByteArray& line);

    const QString m_path;
    std::mutex m_lock;
};
