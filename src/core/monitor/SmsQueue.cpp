#include "core/monitor/SmsQueue.h"

#include "core/registry/StationNumberKeepers.h"

#include <algorithm>

namespace {

// Messages of a station that are made of alarm lines can be joined, under
// its name; those of a deleted station (0) go as they are.
bool CanJoin(const AlarmMessage& newer, const AlarmMessage& older)
{
    return newer.SameTarget(older) && newer.FacIndex != 0 && newer.HasParts() && older.HasParts();
}

} // namespace

SmsQueue::Restored SmsQueue::Restore(const QDateTime& now)
{
    Restored restored;
    std::vector<SmsWaitingFile::Entry> entries;
    if (!m_file.Read(entries, &restored.problem)) {
        restored.aside = m_file.KeepAside(&restored.asideError);
        // What could be read goes back into a file of its own.
        m_dirty = true;
    }
    restored.entries = qsizetype(entries.size());
    for (const SmsWaitingFile::Entry& entry : entries)
        m_onDisk.append(entry.message.number);
    for (const SmsWaitingFile::Entry& entry : entries) {
        const AlarmMessage& message = entry.message;
        // A plain text kept twice goes once.
        const bool twice = !message.HasParts() && std::any_of(m_jobs.begin(), m_jobs.end(), [&message](const Job& j) {
            return j.message.SameTarget(message) && j.message.text == message.text;
        });
        if (twice) {
            m_dirty = true;
            continue;
        }
        // In the file's order, older first: each joins the one before it.
        if (Join(Job{0, message, entry.queuedAt.isValid() ? entry.queuedAt : now, true}))
            m_dirty = true;
    }
    for (const Job& job : m_jobs)
        restored.messages.push_back(job.message);
    return restored;
}

bool SmsQueue::Add(const AlarmMessage& message, const QDateTime& queuedAt)
{
    m_dirty = true;
    return Join(Job{0, message, queuedAt, false});
}

bool SmsQueue::Join(Job job)
{
    const auto older = std::find_if(m_jobs.begin(), m_jobs.end(), [this, &job](const Job& j) {
        return j.serial != m_onItsWay && CanJoin(job.message, j.message);
    });
    if (older == m_jobs.end()) {
        job.serial = ++m_serial;
        m_jobs.push_back(job);
        return false;
    }
    // It carries the older one's lines too, and takes its turn for a retry
    // and its waiting time; a message of this run in it is no longer only
    // the last run's.
    older->message = job.message.JoinedWith(older->message);
    older->queuedAt = std::min(older->queuedAt, job.queuedAt);
    older->kept = older->kept && job.kept;
    return true;
}

std::deque<SmsQueue::Job>::const_iterator SmsQueue::FindNext() const
{
    const auto fresh = std::find_if(m_jobs.begin(), m_jobs.end(), [](const Job& j) { return !j.kept && !j.failed; });
    if (fresh != m_jobs.end())
        return fresh;
    return std::find_if(m_jobs.begin(), m_jobs.end(), [](const Job& j) { return !j.failed; });
}

bool SmsQueue::HasNext() const
{
    return m_onItsWay == 0 && FindNext() != m_jobs.end();
}

std::optional<SmsQueue::Job> SmsQueue::Take()
{
    if (!HasNext())
        return std::nullopt;
    const auto it = m_jobs.begin() + (FindNext() - m_jobs.cbegin());
    m_onItsWay = it->serial;
    return *it;
}

void SmsQueue::ClearFailed()
{
    for (Job& job : m_jobs)
        job.failed = false;
}

std::deque<SmsQueue::Job>::iterator SmsQueue::Find(quint64 serial)
{
    return std::find_if(m_jobs.begin(), m_jobs.end(), [serial](const Job& j) { return j.serial == serial; });
}

void SmsQueue::Remove(quint64 serial)
{
    const auto it = Find(serial);
    if (it != m_jobs.end()) {
        m_jobs.erase(it);
        m_dirty = true;
    }
    if (m_onItsWay == serial)
        m_onItsWay = 0;
}

bool SmsQueue::Failed(quint64 serial)
{
    if (m_onItsWay == serial)
        m_onItsWay = 0;
    const auto it = Find(serial);
    if (it == m_jobs.end())
        return false;
    const bool first = !it->told;
    it->failed = true;
    it->told = true;
    // A newer one came for the station and number while this one was being
    // tried: it carries this one's lines too, and waits with it.
    const auto newer = std::find_if(m_jobs.begin(), m_jobs.end(), [&it](const Job& j) {
        return j.serial != it->serial && CanJoin(j.message, it->message);
    });
    if (newer != m_jobs.end()) {
        newer->message = newer->message.JoinedWith(it->message);
        newer->queuedAt = std::min(newer->queuedAt, it->queuedAt);
        newer->failed = true;
        newer->told = newer->told || it->told;
        m_jobs.erase(it);
        m_dirty = true;
    }
    return first;
}

void SmsQueue::StationDeleted(int FacIndex)
{
    for (Job& job : m_jobs) {
        const int before = job.message.FacIndex;
        if (before == 0)
            continue;
        job.message.FacIndex = StationNumberKeepers::Follow(before, FacIndex).value_or(0);
        m_dirty = m_dirty || job.message.FacIndex != before;
    }
}

std::vector<AlarmMessage> SmsQueue::DropAllBut(const QStringList& numbers)
{
    std::vector<AlarmMessage> dropped;
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->serial == m_onItsWay || numbers.contains(it->message.number)) {
            ++it;
            continue;
        }
        dropped.push_back(it->message);
        it = m_jobs.erase(it);
        m_dirty = true;
    }
    return dropped;
}

std::optional<AlarmMessage> SmsQueue::DropIfNotFor(quint64 serial, const QStringList& numbers)
{
    const auto it = Find(serial);
    if (it == m_jobs.end() || numbers.contains(it->message.number))
        return std::nullopt;
    const AlarmMessage message = it->message;
    Remove(serial);
    return message;
}

QStringList SmsQueue::Numbers() const
{
    QStringList numbers;
    for (const Job& job : m_jobs)
        numbers.append(job.message.number);
    return numbers;
}

QDateTime SmsQueue::OldestQueuedAt() const
{
    QDateTime oldest;
    for (const Job& job : m_jobs) {
        if (!oldest.isValid() || job.queuedAt < oldest)
            oldest = job.queuedAt;
    }
    return oldest;
}

bool SmsQueue::Save(QString* error)
{
    std::vector<SmsWaitingFile::Entry> entries;
    entries.reserve(m_jobs.size());
    for (const Job& job : m_jobs)
        entries.push_back({job.message, job.queuedAt});
    const bool saved = m_file.Write(entries, error);
    m_dirty = !saved;
    if (saved)
        m_onDisk = Numbers();
    return saved;
}
