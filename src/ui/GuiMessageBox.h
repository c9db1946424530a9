#pragma once

#include "core/common/MessageBox.h"

#include <QObject>

class QMessageBox;

// Shows ShowMessage's boxes as QMessageBox on the GUI thread, with the Win32
// buttons, icon and default button of the type and texts in the program's
// language. A box asked for on another thread is handed to the GUI thread and
// the caller waits for the answer (so a caller must not hold anything the GUI
// thread waits for). Create it on the GUI thread after the QApplication; it
// installs itself while it lives.
class GuiMessageBox : public QObject, public MessageBoxHandler
{
    Q_OBJECT

public:
    explicit GuiMessageBox(QObject* parent = nullptr);
    ~GuiMessageBox() override;

    int Show(const QString& text, const QString& caption, unsigned type) override;
    void Post(const QString& text, const QString& caption, unsigned type) override;

    // The box for a type, not yet shown (for the two operations above and tests).
    static QMessageBox* CreateBox(const QString& text, const QString& caption, unsigned type);
    // The Win32 id of the button that closed the box; the default button's id
    // when it was closed without one.
    static int ResultId(const QMessageBox& box, unsigned type);

private:
    int ShowOnGuiThread(const QString& text, const QString& caption, unsigned type);
    void PostOnGuiThread(const QString& text, const QString& caption, unsigned type);

    MessageBoxHandler* m_previous = nullptr;
};
