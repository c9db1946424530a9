/*
 * Turns a Win32-style message box type into a QMessageBox: the masked icon bits pick the icon,
 * MessageBoxButtonIds gives the buttons, whose captions come from the host's string table in the
 * session's language, and MessageBoxDefaultButtonId marks the default. The handler installs itself
 * when constructed and puts back the previous one when destroyed. Show runs a modal box and maps
 * the clicked standard button back to its Win32 id. Post shows a modeless box that deletes itself
 * on close. Both hop to the object's own thread when called from elsewhere.
 */
#include "ui/GuiMessageBox.h"

#include "core/common/CommonIds.h"
#include "core/common/MessageBoxButtons.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>
#include <QPushButton>
#include <QThread>

namespace {

// IconOf compares only the bits under this mask, so other flags in the type do not change the
// icon.
constexpr unsigned kIconMask = 0xF0;

struct ButtonKind {
    int id;
    QMessageBox::StandardButton button;
    unsigned textId;
};

// One row links a Win32 id, its Qt button and its caption; CreateBox reads it from id to button,
// ResultId from button back to id.
constexpr ButtonKind kButtons[] = {
    {IDOK, QMessageBox::Ok, CommonIds::kStrButtonOk},
    {IDCANCEL, QMessageBox::Cancel, CommonIds::kStrButtonCancel},
    {IDABORT, QMessageBox::Abort, CommonIds::kStrButtonAbort},
    {IDRETRY, QMessageBox::Retry, CommonIds::kStrButtonRetry},
    {IDIGNORE, QMessageBox::Ignore, CommonIds::kStrButtonIgnore},
    {IDYES, QMessageBox::Yes, CommonIds::kStrButtonYes},
    {IDNO, QMessageBox::No, CommonIds::kStrButtonNo},
};

const ButtonKind& KindOfId(int id)
{
    for (const ButtonKind& kind : kButtons) {
        if (kind.id == id)
            return kind;
    }
    // An unknown id falls back to the first row, so it still yields an OK button.
    return kButtons[0];
}

QMessageBox::Icon IconOf(unsigned type)
{
    switch (type & kIconMask) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        // No icon bits, or a value none of the cases names, gives a box without an icon.
        return QMessageBox::NoIcon;
    }
}

// A window manager writes the caption in the frame beside its own buttons: a
// box only as wide as a short text ("OK") leaves it no room, and the caption
// is gone. The frame's font is taken as bold, and its icon, its three buttons
// and the gaps between them as five squares of a title bar's height.
void KeepRoomForCaption(QMessageBox& box, const QString& caption)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont bold = box.font();
    bold.setBold(true);
    // For example, a caption 100 pixels wide in bold with a 20-pixel title bar height gives a
    // spacer 100 + 5 × 20 = 200 pixels wide.
    const int width = QFontMetrics(bold).horizontalAdvance(caption)
        + 5 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // The spacer sits on a new row spanning every column with zero height, so it raises only the
    // box's minimum width.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

GuiMessageBox::GuiMessageBox(QObject* parent) : QObject(parent)
{
    m_previous = SetMessageBoxHandler(this);
}

GuiMessageBox::~GuiMessageBox()
{
    SetMessageBoxHandler(m_previous);
}

QMessageBox* GuiMessageBox::CreateBox(const QString& text, const QString& caption, unsigned type)
{
    auto* box = new QMessageBox(IconOf(type), caption, text, QMessageBox::NoButton);
    for (const int id : MessageBoxButtonIds(type)) {
        const ButtonKind& kind = KindOfId(id);
        // The button texts live in the host's table, which every program links.
        box->addButton(kind.button)->setText(LoadModuleString(QStringLiteral("corvane"), kind.textId, Session::Current().language));
    }
    // Goes through KindOfId, so an unknown default id makes OK the default.
    box->setDefaultButton(KindOfId(MessageBoxDefaultButtonId(type)).button);
    KeepRoomForCaption(*box, caption);
    return box;
}

int GuiMessageBox::ResultId(const QMessageBox& box, unsigned type)
{
    if (QAbstractButton* clicked = box.clickedButton()) {
        const QMessageBox::StandardButton button = box.standardButton(clicked);
        for (const ButtonKind& kind : kButtons) {
            if (kind.button == button)
                return kind.id;
        }
    }
    return MessageBoxDefaultButtonId(type);
}

int GuiMessageBox::ShowOnGuiThread(const QString& text, const QString& caption, unsigned type)
{
    QMessageBox* box = CreateBox(text, caption, type);
    // exec blocks in its own event loop; the answer is read before the delete because
    // clickedButton belongs to the box.
    box->exec();
    const int id = ResultId(*box, type);
    delete box;
    return id;
}

void GuiMessageBox::PostOnGuiThread(const QString& text, const QString& caption, unsigned type)
{
    QMessageBox* box = CreateBox(text, caption, type);
    // Nothing keeps the pointer, so the box frees itself when closed and the caller gets no
    // answer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

int GuiMessageBox::Show(const QString& text, const QString& caption, unsigned type)
{
    if (QThread::currentThread() == thread())
        return ShowOnGuiThread(text, caption, type);
    // Stays the answer if the queued call cannot be delivered.
    int id = MessageBoxDefaultButtonId(type);
    QMetaObject::invokeMethod(
        this, [&] { id = ShowOnGuiThread(text, caption, type); }, Qt::BlockingQueuedConnection);
    return id;
}

void GuiMessageBox::Post(const QString& text, const QString& caption, unsigned type)
{
    if (QThread::currentThread() == thread()) {
        PostOnGuiThread(text, caption, type);
        return;
    }
    // The texts are copied into the lambda because this caller does not wait for it to run.
    QMetaObject::invokeMethod(
        this, [this, text, caption, type] { PostOnGuiThread(text, caption, type); }, Qt::QueuedConnection);
}
