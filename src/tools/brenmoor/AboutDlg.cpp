/*
 * Builds the About box from the About dialog's stored texts: a caption, a version label and a
 * right-aligned OK button that is the default, so Enter accepts and closes the box.
 */
#include "tools/brenmoor/AboutDlg.h"

#include "tools/brenmoor/BrenmoorTexts.h"

#include "ui/UiTexts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace BrenmoorTexts;

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Dialog(kAboutDialog, UiTexts::kCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Dialog(kAboutDialog, kVersionText), this));
    auto* ok = new QPushButton(Dialog(kAboutDialog, UiTexts::kOk), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    setMinimumWidth(260);
}
