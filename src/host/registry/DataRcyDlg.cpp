/*
 * Builds a modal choice between adding restored data to the present rows and putting it in their
 * place, with Restore and Cancel buttons. Restore runs OnRecovery, which stores the choice in
 * m_nMode (0 add, 1 overwrite) and accepts; Cancel rejects and leaves m_nMode as it was.
 */
#include "host/registry/DataRcyDlg.h"

#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int kAdd = 1189;
constexpr int kOverwrite = 1190;
constexpr int kRestore = 1191;
constexpr int kModeGroup = 2000;
}

CDataRcyDlg::CDataRcyDlg(QWidget* parent) : QDialog(parent)
{
    const auto text = [](int control) { return UiTexts::DialogText(kDialogId, control); };
    setWindowTitle(text(UiTexts::kCaption));
    m_radioAdd = new QRadioButton(text(kAdd));
    m_radioOverwrite = new QRadioButton(text(kOverwrite));
    // Add is checked from the start, so one of the two radios is set before the user chooses.
    m_radioAdd->setChecked(true);
    m_btnRecovery = new COffice2003Button(text(kRestore));
    m_btnCancel = new COffice2003Button(text(UiTexts::kCancel));
    // Enter presses Restore.
    m_btnRecovery->setDefault(true);
    for (COffice2003Button* b : {m_btnRecovery, m_btnCancel})
        b->setMinimumSize(88, 26);

    auto* group = new QGroupBox(text(kModeGroup));
    auto* radios = new QVBoxLayout(group);
    radios->addWidget(m_radioAdd);
    radios->addWidget(m_radioOverwrite);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnRecovery);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons);
    setMinimumWidth(300);

    connect(m_btnRecovery, &QPushButton::clicked, this, &CDataRcyDlg::OnRecovery);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDataRcyDlg::OnRecovery()
{
    // Only two radios share the group, so anything but Add is Overwrite and becomes 1.
    m_nMode = m_radioAdd->isChecked() ? 0 : 1;
    accept();
}
