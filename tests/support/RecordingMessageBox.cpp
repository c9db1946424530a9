/*
 * Takes over the global message box handler on construction and puts the previous one back on
 * destruction. Show and Post both record the box under the mutex. Show then answers from the
 * queued ids first, then with the preset one. The readers return copies under the same lock, so a
 * test can read while another thread shows boxes.
 */
#include "RecordingMessageBox.h"

RecordingMessageBox::RecordingMessageBox(int answer) : m_answer(answer)
{
    m_previous = SetMessageBoxHandler(this);
}

RecordingMessageBox::~RecordingMessageBox()
{
    SetMessageBoxHandler(m_previous);
}

void RecordingMessageBox::Record(const QString& text, const QString& caption, unsigned type, bool posted)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_boxes.append({text, caption, type, posted});
}

int RecordingMessageBox::Show(const QString& text, const QString& caption, unsigned type)
{
    Record(text, caption, type, false);
    const std::lock_guard<std::mutex> guard(m_lock);
    // With IDYES and IDNO queued and IDOK preset, four boxes get IDYES, IDNO, IDOK, IDOK.
    return m_queued.isEmpty() ? m_answer : m_queued.takeFirst();
}

void RecordingMessageBox::Post(const QString& text, const QString& caption, unsigned type)
{
    Record(text, caption, type, true);
}

void RecordingMessageBox::setAnswer(int id)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_answer = id;
}

void RecordingMessageBox::queueAnswers(const QList<int>& ids)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // Replaces any answers still queued rather than adding to them.
    m_queued = ids;
}

QList<RecordingMessageBox::Box> RecordingMessageBox::boxes() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_boxes;
}

qsizetype RecordingMessageBox::count() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_boxes.size();
}

RecordingMessageBox::Box RecordingMessageBox::last() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // Box{} has empty texts, type 0 and posted false.
    return m_boxes.isEmpty() ? Box{} : m_boxes.last();
}

void RecordingMessageBox::clear()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // Only the records go; preset and queued answers stay.
    m_boxes.clear();
}
