#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QtGlobal>

#include <utility>

// Collects, while it lives, the messages of one logging category of every
// thread; the other categories go on to the handler that was there before.
// One at a time.
class CategoryMessages
{
public:
    explicit CategoryMessages(QByteArray category)
        : m_category(std::move(category))
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&Handle);
    }
    ~CategoryMessages()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    CategoryMessages(const CategoryMessages&) = delete;
    CategoryMessages& operator=(const CategoryMessages&) = delete;

    QStringList Lines() const
    {
        QMutexLocker lock(&m_lock);
        return m_lines;
    }
    // The name of the thread each line came from, in the same order.
    QStringList Threads() const
    {
        QMutexLocker lock(&m_lock);
        return m_threads;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        CategoryMessages* self = s_current;
        if (self && context.category && self->m_category == context.category) {
            QMutexLocker lock(&self->m_lock);
            self->m_lines.append(text);
            self->m_threads.append(QThread::currentThread()->objectName());
        } else if (self && self->m_previous) {
            self->m_previous(type, context, text);
        }
    }

    static inline CategoryMessages* s_current = nullptr;
    QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_lock;
    QStringList m_lines;
    QStringList m_threads;
};
