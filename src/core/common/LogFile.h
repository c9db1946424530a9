#pragma once

#include <QString>

#include <mutex>

// The communication log <program folder>/Lang/SystemRecord.log: one line per
// event, "yyyy-MM-dd hh:mm:ss message" with CRLF, UTF-8. The file is opened and
// closed for every line so that others may read, rename or delete it between
// lines, and it starts afresh once it has grown past 2 MiB.
class CLogFile
{
public:
    // The size beyond which the next line empties the file first.
    static constexpr long long kMaxSize = 2 * 1024 * 1024;

    CLogFile() = default;
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Writes one line through g_LogFile; any thread. A CR+LF pair in the text
    // becomes one blank. Nothing is written (and nothing created but the file)
    // when the Lang folder is missing; a failure is not reported.
    static void WriteLog(const QString& text);

    // Taken from the program folder at every write.
    static QString Path();

private:
    void Write(const QByteArray& line);

    std::mutex m_lock;
};

extern CLogFile g_LogFile;
