/*
 * The about box sets one grid row: the application icon at 32 pixels, the version text in the
 * stretching middle column, and an OK button that accepts, at a fixed size.
 */
#include "host/shell/AboutDlg.h"

#include "host/shell/ShellPictures.h"

#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace {

// This is the control id of the version text in the dialog's text table.
constexpr int kVersionText = 2000;

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(UiTexts::DialogText(kDialogId, UiTexts::kCaption));
    setWindowIcon(ShellPictures::AppIcon());
    auto* icon = new QLabel;
    icon->setPixmap(QPixmap::fromImage(ShellPictures::AppIconImage(32)));
    auto* text = new QLabel(UiTexts::DialogText(kDialogId, kVersionText));
    auto* ok = new COffice2003Button(UiTexts::DialogText(kDialogId, UiTexts::kOk));
    ok->setDefault(true);
    ok->setMinimumSize(75, 23);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setHorizontalSpacing(16);
    layout->addWidget(icon, 0, 0, Qt::AlignTop);
    layout->addWidget(text, 0, 1);
    layout->addWidget(ok, 0, 2, Qt::AlignTop);
    layout->setColumnStretch(1, 1);
    // A fixed size makes the dialog take the layout's size hint, so it cannot be resized. The
    // text's minimum width still widens that hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    text->setMinimumWidth(180);
}
