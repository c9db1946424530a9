#include "core/monitor/SmsWaitingFile.h"

#include "core/common/AtomicFile.h"
#include "core/common/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
        // Channels 1 … 16, as the operator counts them.
        QJsonObject lines;
        for (int c = 0; c < 16; ++c) {
            if (m.channels & (1u << c))
                lines.insert(QString::number(c + 1), m.lines[c]);
        }
        o.insert(u"head"_s, m.head);
        o.insert(u"lines"_s, lines);
    }
    return o;
}

bool FromJson(const QJsonObject& o, SmsWaitingFile::Entry& entry)
{
    const int FacIndex = o.value(u"station"_s).toInt();
    const QString number = o.value(u"number"_s).toString();
    if (FacIndex < 1 || number.isEmpty())
        return false;
    if (o.contains(u"lines"_s)) {
        std::array<QString, 16> lines;
        const QJsonObject byChannel = o.value(u"lines"_s).toObject();
        for (auto it = byChannel.begin(); it != byChannel.end(); ++it) {
            const int channel = it.key().toInt();
            if (channel < 1 || channel > 16)
                return false;
            lines[size_t(channel - 1)] = it.value().toString();
        }
        entry.message = AlarmMessage::Compose(0, FacIndex, number, o.value(u"head"_s).toString(), lines);
    } else {
        entry.message = AlarmMessage{0, FacIndex, number, o.value(u"text"_s).toString(), 0};
    }
    entry.queuedAt = QDateTime::fromString(o.value(u"queued"_s).toString(), Qt::ISODate).toUTC();
    return !entry.message.text.isEmpty();
}

} // namespace

QString SmsWaitingFile::DefaultPath(const ProgramFolder& folder)
{
    return folder.Path(u"Data/Log/AlarmSmsWaiting.json");
}

bool SmsWaitingFile::Read(std::vector<Entry>& entries, QString* error) const
{
    entries.clear();
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = parse.errorString();
        return false;
    }
    bool whole = true;
    for (const QJsonValue& value : doc.object().value(u"waiting"_s).toArray()) {
        Entry entry;
        if (FromJson(value.toObject(), entry))
            entries.push_back(entry);
        else
            whole = false;
    }
    if (!whole && error)
        *error = u"entries that are no message"_s;
    return whole;
}

bool SmsWaitingFile::Write(const std::vector<Entry>& entries, QString* error) const
{
    if (entries.empty()) {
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
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    return AtomicFile::Replace(m_path, bytes, error);
}
