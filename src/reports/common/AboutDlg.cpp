/*
 * Builds a fixed-size About box: the report icon at 32 pixels, the About text and an OK button
 * that accepts the dialog. All three texts come from UiTexts keyed by kDialogAbout, so they follow
 * the language chosen at start.
 */
#include "reports/common/AboutDlg.h"

#include "reports/common/ReportIcon.h"
#include "reports/common/ReportTexts.h"
#include "ui/UiTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(UiTexts::DialogText(kDialogAbout, UiTexts::kCaption));
    auto* icon = new QLabel;
    icon->setPixmap(QPixmap::fromImage(ReportIconImage(32)));
    auto* text = new QLabel(UiTexts::DialogText(kDialogAbout, kAboutText));
    text->setMinimumWidth(160);
    auto* ok = new QPushButton(UiTexts::DialogText(kDialogAbout, UiTexts::kOk));
    ok->setDefault(true);
    ok->setMinimumSize(75, 23);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 12, 16);
    row->setSpacing(14);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1, Qt::AlignTop);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addStretch();
    row->addLayout(buttons);
    // The dialog takes the layout's own size and cannot be resized by the user.
    row->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace reports
