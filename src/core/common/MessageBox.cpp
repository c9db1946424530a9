/*
 * Routes message boxes to one process-wide handler when one is installed, and otherwise prints
 * them to stderr and answers with the box's default button. Both entry points fill an empty
 * caption from the string resources before taking either path. The button-list and default-button
 * lookups decode the Win32 type bits, so a GUI handler can build the same buttons and the headless
 * path can pick the same answer.
 */
#include "core/common/MessageBox.h"

#include "core/common/CommonIds.h"
#include "core/common/MessageBoxButtons.h"
#include "core/common/ResStrings.h"

#include <QByteArray>

#include <atomic>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Atomic so a handler can be installed from one thread while another shows a box; the handler is
// not owned.
std::atomic<MessageBoxHandler*> g_handler{nullptr};

// The low nibble holds the button code and bits 8 to 11 the default-button index; the icon bits
// fall outside both masks.
constexpr unsigned kButtonMask = 0xF;
constexpr unsigned kDefaultButtonMask = 0xF00;

// Without a GUI nobody can answer, so the box goes to stderr and takes the
// answer a user pressing Enter would give.
void PrintBox(const QString& text, const QString& caption)
{
    const QByteArray line = (u'[' + caption + u"] "_s + text).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
}

} // namespace

QList<int> MessageBoxButtonIds(unsigned type)
{
    switch (type & kButtonMask) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int MessageBoxDefaultButtonId(unsigned type)
{
    const QList<int> ids = MessageBoxButtonIds(type);
    // MB_YESNO | MB_DEFBUTTON3 (0x204) gives index 2, past the two ids, so IDYES is returned.
    const auto index = static_cast<qsizetype>((type & kDefaultButtonMask) >> 8);
    return index < ids.size() ? ids[index] : ids.first();
}

MessageBoxHandler* SetMessageBoxHandler(MessageBoxHandler* handler)
{
    return g_handler.exchange(handler);
}

int ShowMessage(QString text, QString caption, unsigned type)
{
    if (caption.isEmpty())
        caption = LoadResString(CommonIds::kStrPrompt);
    if (MessageBoxHandler* handler = g_handler.load())
        return handler->Show(text, caption, type);
    PrintBox(text, caption);
    return MessageBoxDefaultButtonId(type);
}

void PostMessageBox(QString text, QString caption, unsigned type)
{
    if (caption.isEmpty())
        caption = LoadResString(CommonIds::kStrPrompt);
    if (MessageBoxHandler* handler = g_handler.load()) {
        handler->Post(text, caption, type);
        return;
    }
    PrintBox(text, caption);
}
