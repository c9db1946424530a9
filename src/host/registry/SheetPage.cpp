/*
 * A station-sheet page is laid out here as a vertical layout whose stretching body holds the
 * page's own controls, with an optional row of Save and Close buttons at the bottom right. Close
 * closes the whole sheet, while Save is left for each page to connect through SaveButton.
 * OkCancelRow builds the matching OK and Cancel row for the sheet's small dialogs.
 */
#include "host/registry/SheetPage.h"

#include "core/registry/RegistryIds.h"
#include "core/shell/HostIds.h"
#include "host/registry/SheetModifyDev.h"
#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"

#include "core/common/ResStrings.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

SheetPage::SheetPage(CSheetModifyDev& sheet, bool withButtons)
    : m_sheet(sheet)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 5, 2);
    m_body = new QVBoxLayout;
    outer->addLayout(m_body, 1);
    // Without buttons, m_save and m_close stay null, and SaveButton and CloseButton return null.
    if (!withButtons)
        return;
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_save = new COffice2003Button(LoadResString(RegistryIds::kStrSave), this);
    m_close = new COffice2003Button(LoadResString(HostIds::kStrClose), this);
    for (COffice2003Button* button : {m_save, m_close})
        button->setMinimumSize(80, 26);
    row->addWidget(m_save);
    row->addSpacing(10);
    row->addWidget(m_close);
    outer->addLayout(row);
    // This closes the sheet, not just the page.
    connect(m_close, &QPushButton::clicked, &m_sheet, &QWidget::close);
}

QHBoxLayout* OkCancelRow(QDialog* dialog, int dialogId, COffice2003Button*& ok)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // OK is handed back through the reference, and the caller connects it, as CSerialSetDlg does
    // to OnOK. Both buttons are parented to the dialog.
    ok = new COffice2003Button(UiTexts::DialogText(dialogId, UiTexts::kOk), dialog);
    auto* cancel = new COffice2003Button(UiTexts::DialogText(dialogId, UiTexts::kCancel), dialog);
    for (COffice2003Button* button : {ok, cancel}) {
        button->setMinimumSize(80, 26);
        row->addWidget(button);
    }
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}
