/*
 * Builds the SMS window at construction: a modem group (on switch, port, baud, Connect and
 * Disconnect with a progress label, a red notice) and a group of phone numbers, then loads the
 * service's library and settings and fills the controls from them. Connect and Disconnect only
 * hand the request to the service, whose ConnectFinished and DisconnectFinished signals bring the
 * answer later; until then both buttons stay disabled and the caption and label name the task.
 * Numbers are edited in place in the list, which asks OnCellEditEnd to accept each typed text.
 * Save rereads the ini file, overwrites only what the window shows, writes it and passes it to the
 * service.
 */
#include "host/monitor/SetSmsDlg.h"

#include "ui/Office2003Button.h"
#include "ui/ScreenFit.h"
#include "ui/SettingsGrid.h"
#include "ui/UiTexts.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/monitor/SmsIds.h"
#include "core/monitor/SmsService.h"
#include "core/monitor/SmsSettings.h"
#include "core/shell/ShellGlobals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace SmsIds;

namespace {

// The speed box lists these rates; FillFromSettings picks the stored rate by text prefix, and
// OnSave stores the chosen one as a number, or 0 when none is chosen.
constexpr int kBaudRates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 128000, 256000};
constexpr int kLabelBaud = 2000;
constexpr int kGroupDevice = 1078;
constexpr int kGroupPhones = 1079;
constexpr int kLabelPort = 1000;

// A control's text, looked up under this dialog's id.
QString Text(int control)
{
    return UiTexts::DialogText(CSetSmsDlg::kDialogId, control);
}

// The object name "button<id>" is what Button(id) later searches for, so buttons must be made here
// to be found again.
COffice2003Button* MakeButton(int id)
{
    auto* b = new COffice2003Button(Text(id));
    b->setObjectName(u"button%1"_s.arg(id));
    b->setMinimumSize(96, 26);
    return b;
}

// The handset beside every number.
QIcon PhoneIcon()
{
    // A 16x16 transparent pixmap, so only the drawn handset shows: a rounded dark body, a light
    // screen and a white key.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.setBrush(QColor(0x44, 0x55, 0x66));
    p.drawRoundedRect(QRectF(3.5, 0.5, 9, 15), 2, 2);
    p.setBrush(QColor(0x9f, 0xd8, 0xff));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(5, 2.5, 6, 7));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 12.5), 1.2, 1.2);
    return QIcon(pixmap);
}

} // namespace

// The icon is drawn once and shared by every row; both groups are built before FillFromSettings
// because it fills m_port, m_baud, m_list and m_on.
CSetSmsDlg::CSetSmsDlg(SmsService& service, QString iniPath, QWidget* parent)
    : QDialog(parent), m_service(service), m_iniPath(std::move(iniPath)), m_icon(PhoneIcon())
{
    setWindowTitle(Text(UiTexts::kCaption));

    QGroupBox* device = BuildDeviceGroup();
    QGroupBox* phones = BuildPhoneGroup();
    auto* save = MakeButton(kButtonSave);
    auto* exit = MakeButton(kButtonExit);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(save);
    bottom->addWidget(exit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(device);
    layout->addWidget(phones, 1);
    layout->addLayout(bottom);
    // At least 360 wide, or what the layout asks if wider, and 420 high, as ScreenFit fits it to
    // the screen.
    ScreenFit::SizeWindow(this, QSize(std::max(sizeHint().width(), 360), 420));
    connect(save, &QPushButton::clicked, this, &CSetSmsDlg::OnSave);
    connect(exit, &QPushButton::clicked, this, &CSetSmsDlg::OnExit);

    // A missing library only brings a message; the settings are still read and shown.
    if (!m_service.LoadLibrary())
        ShowMessage(LoadResString(kStrMissingLibrary), QString(), MB_OK);
    m_service.LoadSettings(m_iniPath);
    FillFromSettings();
    m_port->setFocus();
}

// The modem: on or off, its port and speed, connecting and what that means.
QGroupBox* CSetSmsDlg::BuildDeviceGroup()
{
    m_on = new QCheckBox(Text(kCheckOn));
    m_on->setObjectName(u"check%1"_s.arg(kCheckOn));
    m_port = new QComboBox;
    m_port->setObjectName(u"combo%1"_s.arg(kComboPort));
    // With kLastPort items visible, all ports Com1 to Com12 show without scrolling; 13 below is
    // the count of kBaudRates.
    m_port->setMaxVisibleItems(kLastPort);
    m_baud = new QComboBox;
    m_baud->setObjectName(u"combo%1"_s.arg(kComboBaud));
    m_baud->setMaxVisibleItems(13);
    auto* connectButton = MakeButton(kButtonConnect);
    auto* disconnectButton = MakeButton(kButtonDisconnect);

    auto* device = new QGroupBox(Text(kGroupDevice));
    SettingsGrid grid(new QGridLayout(device), kDialogId);
    grid.AddRow(m_on);
    grid.AddField(kLabelPort, m_port);
    grid.AddField(kLabelBaud, m_baud);
    m_progress = new QLabel(LoadResString(kStrConnecting));
    m_progress->setObjectName(u"labelConnecting"_s);
    // Room for the longer of its texts from the start, kept while it is
    // hidden: the window does not grow, nor its buttons move, when one shows.
    const QFontMetrics metrics(m_progress->font());
    m_progress->setMinimumWidth(std::max(metrics.horizontalAdvance(LoadResString(kStrConnecting)),
                                         metrics.horizontalAdvance(LoadResString(kStrDisconnecting))));
    QSizePolicy kept = m_progress->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(kept);
    m_progress->hide();
    auto* connectRow = new QHBoxLayout;
    connectRow->addWidget(m_progress);
    connectRow->addStretch(1);
    connectRow->addWidget(connectButton);
    connectRow->addWidget(disconnectButton);
    grid.AddRow(connectRow);
    m_notice = new QLabel(LoadResString(SmsIds::kStrNotSentUntilConnect));
    m_notice->setObjectName(u"labelNotSent"_s);
    m_notice->setWordWrap(true);
    // It wraps within the width the rest asks for rather than widen the window.
    m_notice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_notice->setStyleSheet(u"color: rgb(200,0,0)"_s);
    grid.AddRow(m_notice);

    connect(connectButton, &QPushButton::clicked, this, &CSetSmsDlg::OnConnect);
    connect(disconnectButton, &QPushButton::clicked, this, &CSetSmsDlg::OnDisconnect);
    // The results come from the service's signals, connected once here, not from the buttons.
    connect(&m_service, &SmsService::ConnectFinished, this, &CSetSmsDlg::OnConnectFinished);
    connect(&m_service, &SmsService::DisconnectFinished, this, &CSetSmsDlg::OnDisconnectFinished);
    return device;
}

// The numbers the alarms go to, with Add and Delete.
QGroupBox* CSetSmsDlg::BuildPhoneGroup()
{
    BuildPhoneList();
    auto* add = MakeButton(kButtonAdd);
    auto* remove = MakeButton(kButtonDelete);
    auto* phones = new QGroupBox(Text(kGroupPhones));
    auto* phoneLayout = new QVBoxLayout(phones);
    phoneLayout->addWidget(m_list);
    auto* phoneButtons = new QHBoxLayout;
    phoneButtons->addStretch(1);
    phoneButtons->addWidget(add);
    phoneButtons->addWidget(remove);
    phoneLayout->addLayout(phoneButtons);
    connect(add, &QPushButton::clicked, this, &CSetSmsDlg::OnAddUser);
    connect(remove, &QPushButton::clicked, this, &CSetSmsDlg::OnDeleteUser);
    return phones;
}

// The numbers, each with its user's name and the handset beside it.
void CSetSmsDlg::BuildPhoneList()
{
    m_list = new CComboListCtrl;
    m_list->setObjectName(u"list%1"_s.arg(kList));
    m_list->SetOwner(this);
    // Two columns: the user, always the same text with the handset icon, and the number.
    m_list->SetColumns({LoadResString(kStrUser), LoadResString(kStrPhoneNumber)}, {});
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_list->verticalHeader()->hide();
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(16, 16));
    m_list->setMinimumHeight(150);
    // The filter sees clicks on the viewport so eventFilter can switch Delete by whether a row was
    // hit.
    m_list->viewport()->installEventFilter(this);
}

COffice2003Button* CSetSmsDlg::Button(int id) const
{
    // Returns null when no child bears that name.
    return findChild<COffice2003Button*>(u"button%1"_s.arg(id));
}

void CSetSmsDlg::FillFromSettings()
{
    const SmsSettings s = m_service.Settings();
    for (const QString& number : s.phones)
        AppendPhoneRow(number);
    for (int port = 1; port <= kLastPort; ++port)
        m_port->addItem(u"Com%1"_s.arg(port));
    // The stored port is 1-based: port 3 selects index 2, "Com3"; anything outside 1 to 12 leaves
    // no port selected.
    m_port->setCurrentIndex(s.port >= 1 && s.port <= kLastPort ? s.port - 1 : -1);
    for (int rate : kBaudRates)
        m_baud->addItem(QString::number(rate));
    int baudIndex = -1;
    // The first rate whose text starts with the stored number wins: 9600 selects index 6; a stored
    // 0 matches no rate and leaves none selected.
    for (int i = 0; i < m_baud->count() && baudIndex < 0; ++i) {
        if (m_baud->itemText(i).startsWith(QString::number(s.baud)))
            baudIndex = i;
    }
    m_baud->setCurrentIndex(baudIndex);
    m_on->setChecked(s.on);
    // No row is selected yet, so Delete starts disabled.
    Button(kButtonDelete)->setEnabled(false);
}

void CSetSmsDlg::AppendPhoneRow(const QString& number)
{
    // The number goes in column 1, which SetEditCell makes editable.
    const int row = m_list->AppendRow(LoadResString(kStrMobileUser));
    m_list->item(row, 0)->setIcon(m_icon);
    m_list->SetItemText(row, 1, number);
    m_list->SetEditCell(row, 1);
}

void CSetSmsDlg::OnConnect()
{
    // A false return means the request was not handed over: no progress is shown and the buttons
    // stay as they were.
    if (!m_service.Connect()) {
        ShowMessage(LoadResString(kStrModuleFailed), QString(), MB_OK);
        return;
    }
    ShowUnderWay(kStrConnecting);
}

void CSetSmsDlg::ShowUnderWay(unsigned textId)
{
    // Neither button until the answer: a box always answers the last thing asked.
    setWindowTitle(LoadResString(textId));
    m_progress->setText(LoadResString(textId));
    m_progress->show();
    Button(kButtonConnect)->setEnabled(false);
    Button(kButtonDisconnect)->setEnabled(false);
}

void CSetSmsDlg::ShowDone()
{
    setWindowTitle(LoadResString(kStrCaption));
    m_progress->hide();
}

void CSetSmsDlg::OnConnectFinished(int result, const QString& model)
{
    ShowDone();
    // Result 1 means connected and leaves only Disconnect usable; any other result leaves only
    // Connect. Result 0 also brings the failure message with the port tried; other results bring
    // no box.
    Button(kButtonConnect)->setEnabled(result != 1);
    Button(kButtonDisconnect)->setEnabled(result == 1);
    ShowModemNotice();
    if (result == 1)
        ShowMessage(LoadResString(kStrConnected).replace(u"%s"_s, model), QString(), MB_OK);
    else if (result == 0)
        ShowMessage(LoadResString(kStrConnectFailed) + u'\n' + LoadResString(SmsIds::kStrPortTried).arg(PortTried()),
                    QString(), MB_OK);
}

// The stored port Connect opened, as the port list names it, and its device.
QString CSetSmsDlg::PortTried() const
{
    // Port 3 with device text "USB" gives "Com3 (USB)"; an empty device gives just "Com3". The
    // device bytes are read in the local 8-bit encoding.
    const SmsModem::Port& port = m_service.ConnectPort();
    const QString name = u"Com%1"_s.arg(port.port);
    return port.device.isEmpty() ? name : name + u" ("_s + QString::fromLocal8Bit(port.device) + u')';
}

void CSetSmsDlg::ShowModemNotice()
{
    // The notice is visible exactly while the service says the operator closed the modem; it is
    // rechecked on show, after a connect answer and after Disconnect is accepted.
    m_notice->setVisible(m_service.ClosedByOperator());
}

void CSetSmsDlg::showEvent(QShowEvent* event)
{
    // The modem's state may change while the window is hidden.
    ShowModemNotice();
    QDialog::showEvent(event);
}

void CSetSmsDlg::OnDisconnect()
{
    if (!m_service.Disconnect()) {
        ShowMessage(LoadResString(kStrModuleFailed), QString(), MB_OK);
        return;
    }
    // Nothing is sent from now on, even while a send under way ends.
    ShowUnderWay(kStrDisconnecting);
    ShowModemNotice();
}

void CSetSmsDlg::OnDisconnectFinished()
{
    ShowDone();
    // Whatever the outcome, a finished disconnect leaves Connect usable and Disconnect not.
    Button(kButtonConnect)->setEnabled(true);
    Button(kButtonDisconnect)->setEnabled(false);
    // Alarms go on arriving: the operator must know they no longer reach the phones.
    ShowMessage(LoadResString(kStrDisconnected) + u'\n' + LoadResString(SmsIds::kStrNotSentUntilConnect), QString(),
                MB_OK);
}

void CSetSmsDlg::OnAddUser()
{
    // The new row is empty, added last, made current and opened for typing in the number column;
    // Delete is enabled as a row is now current.
    AppendPhoneRow(QString());
    const int row = m_list->rowCount() - 1;
    m_list->setCurrentCell(row, 1);
    Button(kButtonDelete)->setEnabled(true);
    m_list->OpenCell(row, 1);
}

void CSetSmsDlg::OnDeleteUser()
{
    const int row = m_list->currentRow();
    // Without a current row nothing is removed and the operator is asked to select one.
    if (row < 0 || row >= m_list->rowCount()) {
        ShowMessage(LoadResString(kStrSelectDelete), QString(), MB_OK);
        return;
    }
    m_list->removeRow(row);
    // Rows after the removed one have shifted, so the edit cells are cleared and column 1 is
    // registered again for each row; the selection is cleared, and with it Delete.
    m_list->ClearCells();
    for (int r = 0; r < m_list->rowCount(); ++r)
        m_list->SetEditCell(r, 1);
    m_list->setCurrentCell(-1, -1);
    Button(kButtonDelete)->setEnabled(false);
}

void CSetSmsDlg::OnSave()
{
    // What the window does not show stays as the file says now (it may have
    // been edited by hand); the rest is the window's.
    SmsSettings s = SmsIni::Read(m_iniPath);
    // No port selected gives index -1 and stores port 0.
    s.on = m_on->isChecked();
    s.port = m_port->currentIndex() + 1;
    s.baud = m_baud->currentIndex() >= 0 ? m_baud->currentText().toInt() : 0;
    s.phones.clear();
    // Every row's number is taken in list order, empty ones included.
    for (int r = 0; r < m_list->rowCount(); ++r)
        s.phones.append(m_list->ItemText(r, 1));
    // As config.ini's box does: which file, and the system's reason (a full disk).
    QString error;
    // On a failed write the service keeps its old settings and nothing is applied.
    if (!SmsIni::Write(m_iniPath, s, &error)) {
        ShowSettingsNotSaved(m_iniPath, error);
        return;
    }
    // Empty rows stay in the file as typed; the service sends to valid numbers only.
    m_service.SetSettings(s);
    ShowMessage(LoadResString(kStrSaved), QString(), MB_OK);
}

void CSetSmsDlg::OnExit()
{
    // Only hidden: the controls keep their edits, shown as left on the next show, since they are
    // filled only at construction.
    hide();
}

bool CSetSmsDlg::OnCellEditEnd(CComboListCtrl*, int, int, const QString& text)
{
    // Empty text is accepted so a new row may be left blank; other text must be a valid number,
    // else a message names it and false refuses the edit.
    if (text.isEmpty() || IsValidPhoneNumber(text))
        return true;
    ShowMessage(LoadResString(kStrBadNumber).replace(u"%s"_s, text), QString(), MB_OK);
    return false;
}

bool CSetSmsDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A press on a row enables Delete, a press on empty space disables it; the event is still
    // passed on.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        Button(kButtonDelete)->setEnabled(m_list->indexAt(mouse->position().toPoint()).isValid());
    }
    return QDialog::eventFilter(watched, event);
}
