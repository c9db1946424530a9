/*
 * Start-up dialog that opens the chosen PC port and runs a DtuConfigMode on it until the unit
 * answers. OK opens the port and starts the paced requests. The mode's entered signal closes the
 * port and accepts the dialog; portClosed and Cancel both reject it, which stops the requests and
 * closes the port. The chosen name and baud stay readable after acceptance.
 */
#include "tools/pellow/SerialConfig.h"

#include "tools/pellow/Define.h"
#include "tools/pellow/DtuSession.h"
#include "tools/pellow/PellowTexts.h"

#include "core/common/MessageBox.h"
#include "ui/UiTexts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace PellowTexts;

SerialConfig::SerialConfig(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Dialog(kSerialConfig, UiTexts::kCaption));
    auto* grid = new QGridLayout(this);
    m_combo1 = new QComboBox(this);
    m_combo1->setEditable(true);
    m_combo1->addItems(Dtu::PortNames());
    // COM1 and 9600 are preselected but editable, so a port or rate that is not listed can be
    // typed.
    m_combo1->setCurrentText(u"COM1"_s);
    m_combo2 = new QComboBox(this);
    m_combo2->setEditable(true);
    m_combo2->addItems(Dtu::PcBaudRates());
    m_combo2->setCurrentText(u"9600"_s);
    grid->addWidget(new QLabel(Dialog(kSerialConfig, kSerialPortLabel), this), 0, 0);
    grid->addWidget(m_combo1, 0, 1);
    grid->addWidget(new QLabel(Dialog(kSerialConfig, kSerialBaudLabel), this), 1, 0);
    grid->addWidget(m_combo2, 1, 1);
    m_state = new QLabel(this);
    grid->addWidget(m_state, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(Dialog(kSerialConfig, kSerialOk), this);
    m_cancel = new QPushButton(Dialog(kSerialConfig, kSerialCancel), this);
    m_ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setColumnMinimumWidth(1, 180);

    m_wait = new DtuConfigMode(m_port, this);
    connect(m_ok, &QPushButton::clicked, this, &SerialConfig::OnOk);
    connect(m_cancel, &QPushButton::clicked, this, &SerialConfig::reject);
    connect(m_wait, &DtuConfigMode::entered, this, [this] {
        // The port is closed before accepting, so the main window can open the same port by name.
        m_port.close();
        accept();
    });
    connect(m_wait, &DtuConfigMode::portClosed, this, &SerialConfig::reject);
}

SerialConfig::~SerialConfig() = default;

void SerialConfig::OnOk()
{
    // Disabled while waiting, so a second click cannot reopen the port or restart the requests. A
    // failed open enables it again.
    m_ok->setEnabled(false);
    m_portName = m_combo1->currentText().trimmed();
    m_baud = m_combo2->currentText().trimmed().toInt();
    QString error;
    // toInt gives 0 for text that is not a number, so the port is never opened with such a rate.
    // The error then stays empty, and the typed baud text is shown in its place.
    if (m_baud <= 0 || !Dtu::OpenCommPort(m_port, m_portName, m_baud, &error)) {
        ShowMessage(Text(IDS_PORT_FAILED).arg(error.isEmpty() ? m_combo2->currentText() : error),
                    Text(IDS_TITLE_PROMPT), MB_OK | MB_ICONWARNING);
        m_ok->setEnabled(true);
        return;
    }
    m_state->setText(Text(IDS_WAITING));
    m_wait->Start(m_pace);
}

void SerialConfig::reject()
{
    // Reached from Cancel, from portClosed and from QDialog's own close paths. The requests are
    // stopped before the port closes.
    m_wait->Stop();
    m_port.close();
    QDialog::reject();
}
