#pragma once

#include "core/common/MessageBox.h"

#include <QList>
#include <QString>

#include <mutex>

// Records every message box instead of showing it and answers Show with a preset
// id (IDOK unless told otherwise). Installs itself while it lives, from any thread.
class RecordingMessageBox : public MessageBoxHandler
{
public:
    struct Box {
        QString text;
        QString caption;
        unsigned type = 0;
        bool posted = false;   // PostMessageBox rather than ShowMessage
    };

    explicit RecordingMessageBox(int answer = IDOK);
    ~RecordingMessageBox() override;
    RecordingMessageBox(const RecordingMessageBox&) = delete;
    RecordingMessageBox& operator=(const RecordingMessageBox&) = delete;

    int Show(const QString& text, const QString& caption, unsigned type) override;
    void Post(const QString& text, const QString& caption, unsigned type) override;

    void setAnswer(int id);
    // The answers of the next boxes shown, in order; then the preset one again.
    void queueAnswers(const QList<int>& ids);
    QList<Box> boxes() const;
    qsizetype count() const;
    Box last() const;          // an empty Box when none was shown
    void clear();

private:
    void Record(const QString& text, const QString& caption, unsigned type, bool posted);

    mutable std::mutex m_lock;
    QList<Box> m_boxes;
    int m_answer;
    QList<int> m_queued;
    MessageBoxHandler* m_previous = nullptr;
};
