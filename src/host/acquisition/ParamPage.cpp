/*
 * Builds and drives one device parameter page. The constructor lays out a clock row, a parameter
 * grid and a button row, and hides the controls that the family's Shown flags leave out. Read,
 * write, reset and re-read-all each look up the frame status's current station and build a frame
 * for the page's family. They hand that frame to the station's communication object, with the page
 * as the receiver. The device's answer arrives later in OnParamReply, which fills the editors
 * after a read or, after a confirmed family C write, stores the new address; it then reports the
 * outcome in the status line and in a posted message box.
 */
#include "host/acquisition/ParamPage.h"

#include "core/acquisition/AcquisitionIds.h"
#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"
#include "core/acquisition/CommDlg.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/registry/StationRecord.h"
#include "core/shell/HostIds.h"
#include "core/acquisition/StationComms.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationStore.h"
#include "core/shell/ShellGlobals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;
using namespace ParamFrames;

namespace {

// Control ids of the page templates.
enum : int {
    kTimeGroup = 1000,
    kParamGroup = 1003,
    kIntervalLabel = 1004,
    kExtraLabel = 1005,
    kMinuteLabel = 1006,
    kAddressLabel = 1008,
    kSpeedUnit = 1001,
    kComputerTime = 1143,
    kRead = 1145,
    kWrite = 1146,
    kReset = 1147,
    kRereadAll = 1230,
    kChinese = 2000,
    kEnglish = 2001,
};

// The editors take what one byte of a frame carries: 0 … 255, or nothing (0).
QLineEdit* ByteEdit(const QString& text, QWidget* parent)
{
    // The validator accepts an empty text or a whole number from 0 to 255 without a leading zero,
    // so three characters are the most it can need.
    auto* edit = new QLineEdit(text, parent);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(u"^(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])?$"_s), edit));
    edit->setMaxLength(3);
    edit->setFixedWidth(70);
    return edit;
}

quint8 ByteOf(const QLineEdit* edit)
{
    // An empty editor gives toInt 0, so a field left empty sends 0. setText is not checked by the
    // validator, so the clamp keeps any other text in 0 … 255; for example, "300" becomes 255.
    return static_cast<quint8>(qBound(0, edit->text().toInt(), 255));
}

} // namespace

ParamPage::ParamPage(StationStore& stations, FrameStatus& status, StationComms& comms, ParamFrames::Family family,
                     int dialogId, Shown shown, QWidget* parent)
    : QWidget(parent), m_stations(stations), m_status(status), m_comms(comms), m_family(family), m_dialogId(dialogId)
{
    // The three parts must exist before the layout below adds them and before the connects use the
    // button and checkbox pointers.
    BuildTimeGroup();
    BuildParamGroup(shown);
    QHBoxLayout* buttons = BuildButtons(shown);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_timeGroup);
    page->addWidget(m_paramGroup);
    page->addLayout(buttons);
    page->addStretch();
    setMinimumWidth(520);

    connect(m_read, &QPushButton::clicked, this, &ParamPage::OnRead);
    connect(m_write, &QPushButton::clicked, this, &ParamPage::OnWrite);
    connect(m_reset, &QPushButton::clicked, this, &ParamPage::OnReset);
    connect(m_rereadAll, &QPushButton::clicked, this, &ParamPage::OnRereadAll);
    connect(m_computerTime, &QCheckBox::toggled, this, &ParamPage::OnComputerTime);
    // While the computer-time box is ticked, this timer overwrites the clock editor with the PC
    // time once a second, so a write sends the current computer time.
    m_clockTimer.setInterval(1000);
    connect(&m_clockTimer, &QTimer::timeout, this, [this] { m_clock->setDateTime(QDateTime::currentDateTime()); });
    // The buttons start enabled or disabled according to the session's user at construction;
    // showEvent applies this again on each show.
    ApplyPermission();
}

void ParamPage::BuildTimeGroup()
{
    m_timeGroup = new QGroupBox(Text(kTimeGroup), this);
    m_clock = new QDateTimeEdit(QDateTime::currentDateTime(), m_timeGroup);
    m_clock->setDisplayFormat(u"yyyy-MM-dd HH:mm:ss"_s);
    // The editor accepts only instants from the start of 2000 to the last second of 2099.
    m_clock->setDateTimeRange(QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                              QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)));
    m_clock->setMinimumWidth(180);
    m_computerTime = new QCheckBox(Text(kComputerTime), m_timeGroup);
    auto* timeRow = new QHBoxLayout(m_timeGroup);
    timeRow->addWidget(m_clock);
    timeRow->addSpacing(16);
    timeRow->addWidget(m_computerTime);
    timeRow->addStretch();
}

void ParamPage::BuildParamGroup(Shown shown)
{
    m_paramGroup = new QGroupBox(Text(kParamGroup), this);
    auto* grid = new QGridLayout(m_paramGroup);
    m_interval = ByteEdit(u"10"_s, m_paramGroup);
    grid->addWidget(new QLabel(Text(kIntervalLabel), m_paramGroup), 0, 0);
    grid->addWidget(m_interval, 0, 1);
    grid->addWidget(new QLabel(Text(kMinuteLabel), m_paramGroup), 0, 2);

    // The language list and the alarm editor share a cell: a family shows at
    // most one of them.
    m_language = new QComboBox(m_paramGroup);
    m_language->addItem(Text(kChinese), 0);
    m_language->addItem(Text(kEnglish), 1);
    m_language->setCurrentIndex(0);
    m_alarm = ByteEdit(u"0"_s, m_paramGroup);
    auto* extraLabel = new QLabel(Text(kExtraLabel), m_paramGroup);
    auto* unit = new QLabel(Text(kSpeedUnit), m_paramGroup);
    grid->addWidget(extraLabel, 1, 0);
    grid->addWidget(m_language, 1, 1);
    // The language list and the alarm editor sit in the same cell (1, 1); the Shown flags decide
    // which one, if either, is visible.
    grid->addWidget(m_alarm, 1, 1);
    grid->addWidget(unit, 1, 2);
    m_language->setVisible(shown.language);
    m_alarm->setVisible(shown.alarm);
    unit->setVisible(shown.alarm);
    extraLabel->setVisible(shown.language || shown.alarm);

    // m_hardwareAddress is still 0 at this point, so the field starts at "0" until
    // SetHardwareAddress sets it.
    m_address = ByteEdit(QString::number(m_hardwareAddress), m_paramGroup);
    auto* addressLabel = new QLabel(Text(kAddressLabel), m_paramGroup);
    grid->addWidget(addressLabel, 2, 0);
    grid->addWidget(m_address, 2, 1);
    m_address->setVisible(shown.address);
    addressLabel->setVisible(shown.address);
    // The empty column 3 takes the spare width, so the fixed-width editors stay packed at the
    // left.
    grid->setColumnStretch(3, 1);
}

QHBoxLayout* ParamPage::BuildButtons(Shown shown)
{
    m_read = new COffice2003Button(Text(kRead), this);
    m_write = new COffice2003Button(Text(kWrite), this);
    m_reset = new COffice2003Button(Text(kReset), this);
    m_rereadAll = new COffice2003Button(Text(kRereadAll), this);
    m_reset->setVisible(shown.reset);
    m_rereadAll->setVisible(shown.rereadAll);
    auto* buttons = new QHBoxLayout;
    // All four buttons go into the row even when hidden; a hidden widget takes no room in a box
    // layout.
    for (COffice2003Button* b : {m_read, m_write, m_reset, m_rereadAll}) {
        b->setMinimumSize(90, 28);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    return buttons;
}

ParamPage::~ParamPage() = default;

QString ParamPage::Text(int control) const
{
    return UiTexts::DialogText(m_dialogId, control);
}

void ParamPage::SetHardwareAddress(int address)
{
    m_hardwareAddress = address;
    // Only the field changes. A write sends whatever the field holds when Write is pressed, not
    // m_hardwareAddress.
    m_address->setText(QString::number(address));
}

void ParamPage::ApplyPermission()
{
    // Read stays enabled for every user; only the three commands that change the device follow the
    // superuser flag.
    const bool superuser = Session::Current().Superuser();
    for (COffice2003Button* b : {m_write, m_reset, m_rereadAll})
        b->setEnabled(superuser);
}

void ParamPage::showEvent(QShowEvent* event)
{
    // The permission is applied again on each show, so a change of user while the page was hidden
    // takes effect when it returns.
    ApplyPermission();
    QWidget::showEvent(event);
}

CCommDlg* ParamPage::CurrentComm(int* FacIndex) const
{
    const int index = m_status.CurStation().FacIndex;
    // Valid station numbers run from 1 to the station count. With 5 stations, 0 or 6 return null
    // and leave *FacIndex as it was.
    if (index < 1 || index > m_stations.GetStationCount())
        return nullptr;
    *FacIndex = index;
    return m_comms.GetCommDlg(index);
}

WriteValues ParamPage::EditedValues() const
{
    WriteValues v;
    v.clock = m_clock->dateTime();
    v.interval = ByteOf(m_interval);
    v.alarm = ByteOf(m_alarm);
    v.address = ByteOf(m_address);
    // The item's data is sent (0 for Chinese, 1 for English), or 0 when no item is selected.
    v.language = static_cast<quint8>(m_language->currentIndex() < 0 ? 0 : m_language->currentData().toInt());
    return v;
}

void ParamPage::OnRead()
{
    int index = 0;
    CCommDlg* comm = CurrentComm(&index);
    if (!comm)
        return;
    const tagCommRequest request{CmdType::ReadParams, this, LoadResString(AcquisitionIds::kStrReadParams)};
    // The frame is addressed to the comm object's FacAddress, which is the address the device
    // answers to now.
    comm->ReadParameters(request, ReadFrame(m_family, static_cast<quint8>(comm->FacAddress)));
}

void ParamPage::OnWrite()
{
    // OnWrite is public, so the permission is checked here as well as by the disabled button.
    if (!Session::Current().Superuser())
        return;
    int index = 0;
    CCommDlg* comm = CurrentComm(&index);
    if (!comm)
        return;
    const WriteValues values = EditedValues();
    const QByteArray frame = WriteFrame(m_family, static_cast<quint8>(comm->FacAddress), values);
    // When WriteFrame gives no frame, nothing is sent and the write's station and address stay
    // those of the previous write.
    if (frame.isEmpty())
        return;
    // These are kept for the reply. For example, writing address 7 to station 3 on a family C page
    // makes a confirmed reply store 7 in station 3's record and in its comm object.
    m_writeFacIndex = index;
    m_writeAddress = values.address;
    const tagCommRequest request{CmdType::WriteParams, this, LoadResString(AcquisitionIds::kStrWriteParams)};
    comm->WriteParameters(request, frame);
}

void ParamPage::OnReset()
{
    // Reset exists only for family B; the pages of other families return here.
    if (!Session::Current().Superuser() || m_family != Family::B)
        return;
    int index = 0;
    if (CCommDlg* comm = CurrentComm(&index)) {
        const QByteArray frame = ResetFrame(static_cast<quint8>(comm->FacAddress));
        comm->SendCommand(this, LoadResString(AcquisitionIds::kStrResetAcquisition), frame, 0, CmdType::ResetAcquisition);
    }
}

void ParamPage::OnRereadAll()
{
    if (!Session::Current().Superuser() || m_family != Family::B)
        return;
    int index = 0;
    if (CCommDlg* comm = CurrentComm(&index))
        comm->SendCommand(this, LoadResString(AcquisitionIds::kStrRereadAllHistory), RereadAllFrame(), kRereadAllReplyLength, CmdType::RereadAllHistory);
}

void ParamPage::OnComputerTime(bool on)
{
    if (on)
        m_clockTimer.start();
    else
        m_clockTimer.stop();
}

void ParamPage::Report(const QString& text)
{
    m_status.SetStationStatusText(text, m_status.CurStation().FacIndex);
    // Called from the station's reply path: a box that waited for the operator
    // would hold the channel, and every poll of the station would time out.
    PostMessageBox(text, LoadResString(HostIds::kStrPrompt), MB_OK);
}

QString ParamPage::Succeeded(const QString& what)
{
    return LoadResString(AcquisitionIds::kStrCommandResult).arg(what, LoadResString(AcquisitionIds::kStrSetDone));
}

void ParamPage::OnParamReply(int type, const QByteArray& reply)
{
    // Replies shorter than two bytes are dropped without any report.
    if (reply.size() < 2)
        return;
    unsigned caption = 0;
    if (type == CmdType::ReadParams)
        caption = AcquisitionIds::kStrReadParams;
    else if (type == CmdType::WriteParams)
        caption = AcquisitionIds::kStrWriteParams;
    else if (type == CmdType::RereadAllHistory && m_family == Family::B)
        caption = AcquisitionIds::kStrRereadAllHistory;
    else
        return;
    const QString what = LoadResString(caption);

    if (type == CmdType::ReadParams) {
        ReadValues values;
        // Every failure reports and returns before any editor changes, so the values already shown
        // stay in place.
        switch (DecodeReadReply(m_family, reply, values)) {
        case ReplyStatus::Ok:
            break;
        case ReplyStatus::BadClock:
            Report(LoadResString(AcquisitionIds::kStrBadDeviceClock).arg(what));
            return;
        case ReplyStatus::TooShort:
        case ReplyStatus::CrcError:
            Report(what + u"-"_s + LoadResString(AcquisitionIds::kStrCheckError));
            return;
        }
        m_clock->setDateTime(values.clock);
        m_interval->setText(QString::number(values.interval));
        // A negative decoded field leaves its editor untouched. A language number past the list's
        // items clears the selection (index -1), and EditedValues then sends 0.
        if (values.language >= 0)
            m_language->setCurrentIndex(values.language < m_language->count() ? values.language : -1);
        if (values.alarm >= 0)
            m_alarm->setText(QString::number(values.alarm));
        if (values.address >= 0)
            m_address->setText(QString::number(values.address));
        Report(Succeeded(what));
        return;
    }

    // Write and re-read-all answers carry no values, so only their check decides success.
    if (CheckReply(reply) != ReplyStatus::Ok) {
        Report(what + u"-"_s + LoadResString(AcquisitionIds::kStrCheckError));
        return;
    }
    if (type == CmdType::WriteParams && m_family == Family::C) {
        // The device now answers to the address the write carried.
        CStationRecord record;
        // If the store has no station at that number, neither address changes, but success is
        // still reported below.
        if (m_stations.GetDeviceByIndex(m_writeFacIndex, record)) {
            record.FacAddress = m_writeAddress;
            m_stations.UpdateStation(m_writeFacIndex, record, true);
            if (CCommDlg* comm = m_comms.GetCommDlg(m_writeFacIndex))
                comm->FacAddress = m_writeAddress;
        }
    }
    Report(Succeeded(what));
}
