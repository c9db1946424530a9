#pragma once

#include "core/monitor/AlarmMessage.h"

#include <QDateTime>
#include <QString>

#include <vector>

class ProgramFolder;

// The alarm messages that wait for the modem, kept in a small file so that
// they outlive the program: what one run could not send, the next one sends.
// The file is replaced as a whole (written, flushed to the disk, then renamed
// over the old one), so that a run killed at any moment leaves either the old
// list or the new one. A message read back counts for no alarm of the new run
// (its id is 0).
//
// {"waiting": [{"station": 1, "number": "139…", "queued": "2024-05-17T08:00:00Z",
//   "text": "[2024-05-17 08:00:00]North:…", "time": "2024-05-17 08:00:00", "name": "North",
//   "lines": {"1": {"line": "Temp=35.2°C Above the upper limit!", "time": "…", "below": false}}}]}
// An alarm's message has "time", "name" and "lines" (channels 1 … 16, as the
// operator counts them); a plain text only "text". "station" follows its
// station through a delete; 0 is a station deleted while its message waited. Lines of earlier versions
// (a text each, dated by a "head" of "[time]station:") are read too.
class SmsWaitingFile
{
public:
    struct Entry
    {
        AlarmMessage message;
        QDateTime queuedAt;   // UTC, when its alarm first waited
    };

    // <program folder>/Data/Log/AlarmSmsWaiting.json, beside AlarmSent.txt.
    static QString DefaultPath(const ProgramFolder& folder);

    explicit SmsWaitingFile(QString path) : m_path(std::move(path)) {}
    const QString& Path() const { return m_path; }

    // The messages of the file that can be read (none when there is no file);
    // false, and what was wrong, when it is there but cannot be read whole:
    // not readable, not the list of messages, or entries in it that are no
    // message (the others are read all the same).
    bool Read(std::vector<Entry>& entries, QString* problem = nullptr) const;
    // Replaces the file with the messages (an empty list removes it); false,
    // the file as it was and why (the system's text, "No space left on
    // device"), when it cannot.
    bool Write(const std::vector<Entry>& entries, QString* error = nullptr) const;
    // Moves what is in the file's place (a file that cannot be read whole, a
    // folder) aside to a free "<file>.damaged-<yyyyMMdd-HHmmss>", so that
    // nothing of it is lost and the next Write has the place; its new path,
    // or empty (and why) when it could not be moved.
    QString KeepAside(QString* error = nullptr) const;

private:
    QString m_path;
};
