#include "tools/brenmoor/AboutDlg.h"

#include "tools/brenmoor/BrenmoorTexts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace BrenmoorTexts;

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Dialog(kAboutDialog, 0));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Dialog(kAboutDialog, 2000), this));
    auto* ok = new QPushButton(Dialog(kAboutDialog, 1), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    setMinimumWidth(260);
}
