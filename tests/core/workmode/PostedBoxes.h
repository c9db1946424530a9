/*
 * Installs itself as the global message-box handler for its lifetime and clears the handler on
 * destruction, collecting the text of every shown or posted box; Show always answers IDOK.
 */
#pragma once

#include "common/MessageBox.h"

#include <QStringList>

// Records the message boxes posted while it is installed.
class PostedBoxes : public MessageBoxHandler
{
public:
    PostedBoxes() { SetMessageBoxHandler(this); }
    ~PostedBoxes() override { SetMessageBoxHandler(nullptr); }
    PostedBoxes(const PostedBoxes&) = delete;
    PostedBoxes& operator=(const PostedBoxes&) = delete;

    int Show(const QString& text, const QString&, unsigned) override
    {
        texts.append(text);
        return IDOK;
    }
    void Post(const QString& text, const QString&, unsigned) override { texts.append(text); }

    QStringList texts;
};
