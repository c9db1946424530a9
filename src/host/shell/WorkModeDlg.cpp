/*
 * Lets the superuser choose one of three work modes, with an address and a port where the mode
 * needs them. The fields are reloaded from ShellFrameState on every show, and clicking a radio
 * button enables or disables the two edits. OK maps the chosen radio back to a mode number and
 * hands it with the trimmed texts to WorkModeSettings::Decide. Decide checks them against the
 * current settings, and a port or address error keeps the dialog open with focus on the faulty
 * field. A decision that applies cleanly closes the dialog, then tells the user to restart if the
 * decision asks for it.
 */
#include "host/shell/WorkModeDlg.h"

#include "host/shell/ShellPictures.h"

#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/shell/ShellFrameState.h"
#include "core/shell/ShellGlobals.h"
#include "core/shell/WorkModeSettings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace HostIds;

namespace {

// Caption ids of the acquisition, host and client radios, in m_radio order.
constexpr int kRadioIds[3] = {1165, 1166, 1167};
constexpr int kEditIp = 1021;
constexpr int kEditPort = 1168;
constexpr int kGroup = 2000;

QString Text(int control)
{
    return UiTexts::DialogText(CWorkModeDlg::kDialogId, control);
}

} // namespace

CWorkModeDlg::CWorkModeDlg(ShellFrameState& frame, QWidget* parent) : QDialog(parent), m_frame(frame)
{
    setWindowTitle(Text(UiTexts::kCaption));
    setWindowIcon(ShellPictures::AppIcon());

    auto* group = new QGroupBox(Text(kGroup));
    auto* radios = new QVBoxLayout(group);
    for (int i = 0; i < 3; ++i) {
        m_radio[i] = new QRadioButton(Text(kRadioIds[i]));
        radios->addWidget(m_radio[i]);
    }
    m_editIp = new QLineEdit;
    m_editIp->setMaxLength(253);
    m_editPort = new QLineEdit;
    m_editPort->setMaxLength(5);
    // Digits only, up to five; an empty or out-of-range port is left for Decide to reject.
    m_editPort->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,5}"_s), m_editPort));
    auto* form = new QFormLayout;
    form->addRow(Text(kEditIp), m_editIp);
    form->addRow(Text(kEditPort), m_editPort);
    radios->addLayout(form);

    m_btnOk = new COffice2003Button(Text(UiTexts::kOk));
    m_btnCancel = new COffice2003Button(Text(UiTexts::kCancel));
    m_btnOk->setDefault(true);
    for (COffice2003Button* button : {m_btnOk, m_btnCancel})
        button->setMinimumSize(88, 26);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_editIp->setMinimumWidth(180);

    connect(m_radio[0], &QRadioButton::clicked, this, &CWorkModeDlg::OnAcquisitionMode);
    connect(m_radio[1], &QRadioButton::clicked, this, &CWorkModeDlg::OnHostMode);
    connect(m_radio[2], &QRadioButton::clicked, this, &CWorkModeDlg::OnClientMode);
    connect(m_btnOk, &QPushButton::clicked, this, &CWorkModeDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CWorkModeDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const int mode = m_frame.WorkMode();
    // Mode 3 selects index 2 and mode 2 selects index 1; any other value, including 1, selects
    // index 0.
    const int index = mode == 3 ? 2 : mode == 2 ? 1 : 0;
    m_radio[index]->setChecked(true);
    // setChecked does not emit clicked, so the matching enable handler is called directly.
    if (index == 0)
        OnAcquisitionMode();
    else if (index == 1)
        OnHostMode();
    else
        OnClientMode();
    // Reloaded on every show, so edits from a cancelled visit are discarded.
    m_editPort->setText(QString::number(m_frame.WorkModePort()));
    m_editIp->setText(m_frame.WorkModeIp());
}

void CWorkModeDlg::EnableFields(bool ip, bool port)
{
    m_editIp->setEnabled(ip);
    m_editPort->setEnabled(port);
}

void CWorkModeDlg::OnAcquisitionMode()
{
    EnableFields(false, false);
}

void CWorkModeDlg::OnHostMode()
{
    EnableFields(false, true);
}

void CWorkModeDlg::OnClientMode()
{
    EnableFields(true, true);
}

void CWorkModeDlg::OnOK()
{
    if (!SuperuserOnly())
        return;
    WorkModeSettings::Choice choice;
    // The reverse of the mapping in showEvent: index 2 gives 3, index 1 gives 2 and index 0 gives
    // 1.
    choice.mode = m_radio[2]->isChecked() ? 3 : m_radio[1]->isChecked() ? 2 : 1;
    choice.portText = m_editPort->text().trimmed();
    choice.ipText = m_editIp->text().trimmed();
    const WorkModeSettings::Decision decision
        = WorkModeSettings::Decide(choice, {m_frame.WorkMode(), m_frame.WorkModePort(), m_frame.WorkModeIp()});
    if (decision.error == WorkModeSettings::Decision::Error::Port) {
        ShowMessage(LoadResString(kStrBadPort), QString(), MB_OK | MB_ICONWARNING);
        m_editPort->setFocus();
        return;
    }
    if (decision.error == WorkModeSettings::Decision::Error::Address) {
        ShowMessage(LoadResString(kStrBadAddress), QString(), MB_OK | MB_ICONWARNING);
        m_editIp->setFocus();
        return;
    }
    QString error;
    // If Apply fails, the dialog stays open after reporting the config file and the error.
    if (!WorkModeSettings::Apply(decision, m_frame, &error)) {
        ShowSettingsNotSaved(m_frame.Folder().ConfigIni(), error);
        return;
    }
    // The dialog closes before any restart notice appears.
    accept();
    if (decision.restartMessage)
        ShowMessage(LoadResString(kStrRestartMode), QString(), MB_OK | MB_ICONINFORMATION);
}
