/*
 * A DtuPrompter for tests that is inspected after a session has run. said and titles line up entry
 * for entry, with questions and notices mixed in the order they came. onAsk runs before an answer
 * is taken, so a test can change the simulated unit at the moment a question is put.
 */
#pragma once

#include "tools/pellow/DtuSession.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Records every question and notice; answers questions from a queue (OK when empty).
class FakePrompter : public DtuPrompter
{
public:
    bool Ask(const QString& text, const QString& title) override
    {
        said.append(text);
        titles.append(title);
        if (onAsk)
            onAsk(text);
        return answers.isEmpty() ? fallback : answers.takeFirst();
    }
    void Tell(const QString& text, const QString& title) override
    {
        said.append(text);
        titles.append(title);
    }

    QStringList said;
    QStringList titles;
    QList<bool> answers;
    // The answer given once answers is empty; a test sets it to false so that unexpected extra
    // questions are declined.
    bool fallback = true;
    std::function<void(const QString&)> onAsk;
};
