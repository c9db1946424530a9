/*
 * Builds a small modal dialog with a label, a name edit limited to BackupFiles::kMaxNameLength,
 * and OK and Cancel buttons. Each time the dialog is shown, the edit is refilled with a name
 * proposed from the current time and fully selected, so typing replaces it. OK stores the trimmed
 * text in m_strName and accepts; validating the name is left to the caller.
 */
#include "host/registry/BkpNameDlg.h"

#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"
#include "core/common/ResStrings.h"
#include "core/storage/backup/BackupFiles.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kNameLabel = 2000;
constexpr int kEditName = 1133;
}

CBkpNameDlg::CBkpNameDlg(QWidget* parent) : QDialog(parent)
{
    const auto text = [](int control) { return UiTexts::DialogText(kDialogId, control); };
    // The box has no title of its own: it carries the program's name.
    setWindowTitle(LoadResString(HostIds::kStrTitle));
    m_edit = new QLineEdit;
    m_edit->setObjectName(u"edit%1"_s.arg(kEditName));
    m_edit->setMaxLength(int(BackupFiles::kMaxNameLength));
    m_btnOk = new COffice2003Button(text(UiTexts::kOk));
    m_btnCancel = new COffice2003Button(text(UiTexts::kCancel));
    // As the default button, OK also answers Enter in the edit.
    m_btnOk->setDefault(true);
    for (COffice2003Button* b : {m_btnOk, m_btnCancel})
        b->setMinimumSize(88, 26);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(text(kNameLabel)));
    layout->addWidget(m_edit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons);
    setMinimumWidth(320);

    connect(m_btnOk, &QPushButton::clicked, this, &CBkpNameDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CBkpNameDlg::showEvent(QShowEvent* event)
{
    // This runs on every show, so anything typed before the dialog was last closed is replaced.
    m_edit->setText(BackupFiles::ProposeName(QDateTime::currentDateTime()));
    m_edit->selectAll();
    QDialog::showEvent(event);
}

void CBkpNameDlg::OnOK()
{
    // Trimming means a name of only spaces comes back empty.
    m_strName = m_edit->text().trimmed();
    accept();
}
