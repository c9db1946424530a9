#include "host/registry/DataRcyDlg.h"

#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

CDataRcyDlg::CDataRcyDlg(QWidget* parent) : QDialog(parent)
{
    const auto text = [](int control) { return UiTexts::DialogText(kDialogId, control); };
    setWindowTitle(text(UiTexts::kCaption));
    m_radioAdd = new QRadioButton(text(1189));
    m_radioOverwrite = new QRadioButton(text(1190));
    m_radioAdd->setChecked(true);
    m_btnRecovery = new COffice2003Button(text(1191));
    m_btnCancel = new COffice2003Button(text(UiTexts::kCancel));
    m_btnRecovery->setDefault(true);
    for (COffice2003Button* b : {m_btnRecovery, m_btnCancel})
        b->setMinimumSize(88, 26);

    auto* group = new QGroupBox(text(2000));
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
    m_nMode = m_radioAdd->isChecked() ? 0 : 1;
    accept();
}
