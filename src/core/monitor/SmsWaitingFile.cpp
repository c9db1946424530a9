/*
 * Saves and loads the queue of alarm messages that wait for the modem as a JSON document holding a
 * "waiting" list. Write turns each entry into an object with ToJson and replaces the whole file.
 * Read parses the file, lets Candidates pick what may be entries, and converts each with FromJson.
 * FromJson handles the parts form, the plain-text form and the older "head" form. Read keeps every
 * entry that converts and reports the rest as a problem, so a caller can use a partly good file
 * and then move it aside with KeepAside.
 */
#include "core/monitor/SmsWaitingFile.h"

#include "core/common/AtomicFile.h"
#include "core/common/CommonHelpers.h"
#include "core/common/ProgramFolder.h"
#include "core/storage/StartupDbTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QJsonObject ToJson(const SmsWaitingFile::Entry& entry)
{
    const AlarmMessage& m = entry.message;
    QJsonObject o{{u"station"_s, m.FacIndex},
                  {u"number"_s, m.number},
                  {u"queued"_s, entry.queuedAt.toUTC().toString(Qt::ISODate)},
                  {u"text"_s, m.text}};
    if (m.HasParts()) {
        QJsonObject lines;
        // channels is a bit mask in which bit c set means channel c+1 has a line: bit 0 is written
        // under key "1" and bit 15 under "16".
        for (int c = 0; c < 16; ++c) {
            if (!(m.channels & (1u << c)))
                continue;
            const AlarmMessage::Line& line = m.lines[c];
            lines.insert(QString::number(c + 1),
                         QJsonObject{{u"line"_s, line.text}, {u"time"_s, line.time}, {u"below"_s, line.below}});
        }
        // When "lines" is present, FromJson rebuilds the message from these parts and ignores
        // "text".
        o.insert(u"time"_s, m.time);
        o.insert(u"name"_s, m.station);
        o.insert(u"lines"_s, lines);
    }
    return o;
}

// "[time]station:" of the earlier versions' files.
bool SplitHead(const QString& head, QString& time, QString& station)
{
    // Example: "[08:00:00]North:" gives time "08:00:00" and station "North". A head without the
    // opening bracket, the closing bracket or the trailing colon is rejected.
    const qsizetype close = head.indexOf(u']');
    if (!head.startsWith(u'[') || close < 0 || !head.endsWith(u':'))
        return false;
    time = head.mid(1, close - 1);
    station = head.mid(close + 1).chopped(1);
    return true;
}

// One channel's line: a text of an earlier version's file (of the head's
// reading), or the line with its reading's time and direction.
bool LineFromJson(const QJsonValue& value, AlarmMessage::Line& line)
{
    if (value.isString()) {
        line.text = value.toString();
        return !line.text.isEmpty();
    }
    // A missing time or below is allowed and reads as empty text and false. Any other type for
    // them, or a line that is not a string, rejects the entry.
    const QJsonObject o = value.toObject();
    const QJsonValue time = o.value(u"time"_s);
    const QJsonValue below = o.value(u"below"_s);
    if (!value.isObject() || !o.value(u"line"_s).isString() || !(time.isString() || time.isUndefined())
        || !(below.isBool() || below.isUndefined()))
        return false;
    line = AlarmMessage::Line{o.value(u"line"_s).toString(), time.toString(), below.toBool()};
    return !line.text.isEmpty();
}

// An alarm's message of its parts; false when they are not all there.
bool PartsFromJson(const QJsonObject& o, int FacIndex, const QString& number, AlarmMessage& message)
{
    QString time = o.value(u"time"_s).toString();
    QString station = o.value(u"name"_s).toString();
    // A "time" key takes precedence; only without one is the old "head" split into time and
    // station.
    if (!o.contains(u"time"_s) && !SplitHead(o.value(u"head"_s).toString(), time, station))
        return false;
    const QJsonValue lines = o.value(u"lines"_s);
    if (time.isEmpty() || !lines.isObject() || lines.toObject().isEmpty())
        return false;
    std::array<AlarmMessage::Line, 16> byChannel;
    const QJsonObject byKey = lines.toObject();
    for (auto it = byKey.begin(); it != byKey.end(); ++it) {
        bool ok = false;
        const int channel = it.key().toInt(&ok);
        // A key that is not a channel number from 1 to 16, or any bad line, rejects the whole
        // entry rather than dropping that one channel.
        if (!ok || channel < 1 || channel > 16 || !LineFromJson(it.value(), byChannel[size_t(channel - 1)]))
            return false;
    }
    message = AlarmMessage::Compose(0, FacIndex, number, time, station, byChannel);
    return true;
}

bool FromJson(const QJsonValue& value, SmsWaitingFile::Entry& entry)
{
    const QJsonObject o = value.toObject();
    const QJsonValue station = o.value(u"station"_s);
    // toInt gives -1 for a non-number or a fractional value such as 1.5, which the check below
    // rejects.
    const int FacIndex = station.toInt(-1);
    const QJsonValue number = o.value(u"number"_s);
    // 0: of a station deleted while it waited.
    if (!value.isObject() || !station.isDouble() || FacIndex < 0 || !number.isString() || number.toString().isEmpty())
        return false;
    if (o.contains(u"lines"_s)) {
        if (!PartsFromJson(o, FacIndex, number.toString(), entry.message))
            return false;
    } else {
        const QJsonValue text = o.value(u"text"_s);
        if (!text.isString() || text.toString().isEmpty())
            return false;
        entry.message = AlarmMessage{0, FacIndex, number.toString(), text.toString(), 0};
    }
    // A missing or malformed "queued" leaves an invalid date rather than rejecting the entry.
    entry.queuedAt = QDateTime::fromString(o.value(u"queued"_s).toString(), Qt::ISODate).toUTC();
    return true;
}

// What of the document may be messages, and what is wrong with its form
// (empty when nothing).
QJsonArray Candidates(const QJsonDocument& doc, QString& form)
{
    if (doc.isArray()) {
        // A bare top-level list is still read, but it is noted as a wrong form, so Read returns
        // false.
        form = u"a list where {\"waiting\": [...]} belongs"_s;
        return doc.array();
    }
    const QJsonValue waiting = doc.object().value(u"waiting"_s);
    if (waiting.isArray())
        return waiting.toArray();
    if (!waiting.isObject()) {
        form = u"no \"waiting\" list"_s;
        return {};
    }
    // One message, or messages under names, where the list belongs.
    form = u"\"waiting\" is no list"_s;
    const QJsonObject o = waiting.toObject();
    // An object with a "number" key is taken as a single message. Otherwise each of its values is
    // a candidate, whatever its name.
    if (o.contains(u"number"_s))
        return QJsonArray{o};
    QJsonArray values;
    for (const QJsonValue& v : o)
        values.append(v);
    return values;
}

} // namespace

QString SmsWaitingFile::DefaultPath(const ProgramFolder& folder)
{
    return folder.Path(u"Data/Log/AlarmSmsWaiting.json");
}

bool SmsWaitingFile::Read(std::vector<Entry>& entries, QString* problem) const
{
    entries.clear();
    const auto fail = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return false;
    };
    const QFileInfo info(m_path);
    // Only a path with nothing at all counts as no file. A dangling symlink goes on to the open,
    // which fails and is reported.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir())
        return fail(u"a folder is in its place"_s);
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(u"no JSON: %1 at byte %2"_s.arg(parse.errorString()).arg(parse.offset));
    QString form;
    const QJsonArray candidates = Candidates(doc, form);
    qsizetype bad = 0;
    for (const QJsonValue& value : candidates) {
        Entry entry;
        if (FromJson(value, entry))
            entries.push_back(entry);
        else
            ++bad;
    }
    QStringList wrong;
    if (!form.isEmpty())
        wrong.append(form);
    if (bad > 0)
        wrong.append(u"%1 of %2 entries are no message"_s.arg(bad).arg(candidates.size()));
    // Good entries stay in entries even when false is returned. For example, with 2 of 3 entries
    // read, "1 of 3 entries are no message" is reported.
    return wrong.isEmpty() || fail(wrong.join(u"; "_s));
}

bool SmsWaitingFile::Write(const std::vector<Entry>& entries, QString* error) const
{
    if (entries.empty()) {
        // An empty queue is kept as no file, and a file that is already missing is that state.
        if (!QFile::exists(m_path) || QFile::remove(m_path))
            return true;
        if (error)
            *error = u"cannot remove the file"_s;
        return false;
    }
    QJsonArray list;
    for (const Entry& entry : entries)
        list.append(ToJson(entry));
    const QByteArray bytes = QJsonDocument(QJsonObject{{u"waiting"_s, list}}).toJson(QJsonDocument::Indented);
    // The folder is made first so that the replace can create the file on a first run.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    return AtomicFile::Replace(m_path, bytes, error);
}

QString SmsWaitingFile::KeepAside(QString* error) const
{
    const QString aside = DamagedAsideName(m_path);
    // rename(2) moves a folder as well as a file.
    if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) != 0) {
        if (error)
            *error = qt_error_string(errno);
        return {};
    }
    SyncFolderOf(aside);
    return aside;
}
