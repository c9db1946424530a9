/*
 * CEvapAddDlg takes one water addition: its time picker follows the PC clock each second while
 * "Computer time" is checked, and OK stores that time to whole seconds with the amount typed.
 * CEvapDlg lists the additions of the station channel given by SetStation, opening the folder's
 * water-additions store on its first exec; SetStation must come first, as loading reads that
 * channel. Adding runs CEvapAddDlg and appends a row, and deleting removes the selected row; both
 * open the store again when it is not open.
 */
#include "host/analysis/EvapDlg.h"

#include "core/analysis/AnalysisIds.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "host/analysis/AnalysisWidgets.h"
#include "ui/Office2003Button.h"
#include "ui/ScreenFit.h"
#include "ui/UiTexts.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The water addition
constexpr int kPicker = 1209;
constexpr int kComputerTime = 1143;
constexpr int kAmount = 1138;
constexpr int kTimeLabel = 2000;
constexpr int kAmountLabel = 2001;
constexpr int kUnitLabel = 2002;
// The list of additions
constexpr int kList = 1007;
constexpr int kAdd = 1066;
constexpr int kDelete = 1126;
constexpr int kExit = 1047;
constexpr int kListLabel = 2000;

using AnalysisWidgets::Named;

void ShowError(const QString& text)
{
    // Errors show under the prompt title with an error icon.
    ShowMessage(text, LoadResString(AnalysisIds::kStrPrompt), MB_OK | MB_ICONERROR);
}

QString AmountText(double amount)
{
    // Six significant digits with no trailing zeros: 0.2 gives "0.2" and 12.3456789 gives
    // "12.3457".
    return QString::number(amount, 'g', 6);
}

} // namespace

CEvapAddDlg::CEvapAddDlg(QWidget* parent) : QDialog(parent)
{
    const auto text = [](int control) { return UiTexts::DialogText(kDialogId, control); };
    setWindowTitle(text(UiTexts::kCaption));
    m_picker = new QDateTimeEdit(QDateTime::currentDateTime());
    m_picker->setObjectName(Named(kPicker, "picker"));
    m_picker->setDisplayFormat(LoadResString(AnalysisIds::kStrSecondPickerFormat));
    // Sixteen pixels beyond its size hint so the full display format fits.
    m_picker->setMinimumWidth(m_picker->sizeHint().width() + 16);
    m_checkComputerTime = new QCheckBox(text(kComputerTime));
    m_checkComputerTime->setObjectName(Named(kComputerTime, "check"));
    m_checkComputerTime->setChecked(true);
    m_editAmount = new QLineEdit(u"0.2"_s);
    m_editAmount->setObjectName(Named(kAmount, "edit"));
    auto* ok = AnalysisWidgets::MakeButton(kDialogId, UiTexts::kOk);
    auto* cancel = AnalysisWidgets::MakeButton(kDialogId, UiTexts::kCancel);
    ok->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(text(kTimeLabel)), 0, 0);
    grid->addWidget(m_picker, 0, 1);
    grid->addWidget(m_checkComputerTime, 0, 2);
    grid->addWidget(new QLabel(text(kAmountLabel)), 1, 0);
    grid->addWidget(m_editAmount, 1, 1);
    grid->addWidget(new QLabel(text(kUnitLabel)), 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // The clock starts at once because the check box starts checked; each tick overwrites the
    // picker, so a time typed by hand holds only once the box is unchecked.
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, [this] { m_picker->setDateTime(QDateTime::currentDateTime()); });
    m_clock.start();
    connect(m_checkComputerTime, &QCheckBox::toggled, this, &CEvapAddDlg::SetComputerTime);
    connect(ok, &QPushButton::clicked, this, &CEvapAddDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CEvapAddDlg::SetComputerTime(bool on)
{
    // setChecked emits toggled, which calls this again with the same value; the check stops that
    // inner call from setting the box a second time.
    if (m_checkComputerTime->isChecked() != on)
        m_checkComputerTime->setChecked(on);
    if (on) {
        // The picker jumps to now at once instead of waiting up to a second for the next tick.
        m_picker->setDateTime(QDateTime::currentDateTime());
        m_clock.start();
    } else {
        m_clock.stop();
    }
}

void CEvapAddDlg::OnOK()
{
    const QString text = m_editAmount->text().trimmed();
    // The text is trimmed first, so an amount of only spaces counts as empty.
    if (text.isEmpty()) {
        ShowMessage(LoadResString(AnalysisIds::kStrBadWaterAmount), QString(), MB_OK);
        return;
    }
    bool ok = false;
    const double amount = text.toDouble(&ok);
    m_amount = ok ? amount : 0;
    const QDateTime t = m_picker->dateTime();
    // Milliseconds are dropped: a picker showing 10:15:30.750 stores 10:15:30.
    m_time = QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
    accept();
}

CEvapDlg::CEvapDlg(const ProgramFolder& folder, QWidget* parent) : QDialog(parent), m_folder(folder)
{
    const auto text = [](int control) { return UiTexts::DialogText(kDialogId, control); };
    setWindowTitle(text(UiTexts::kCaption));
    m_list = new QTreeWidget;
    m_list->setObjectName(Named(kList, "list"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({LoadResString(AnalysisIds::kStrWaterTime), LoadResString(AnalysisIds::kStrAddedWater)});
    m_list->setColumnWidth(0, 200);
    m_list->setColumnWidth(1, 160);
    m_list->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    m_btnAdd = AnalysisWidgets::MakeButton(kDialogId, kAdd);
    m_btnDelete = AnalysisWidgets::MakeButton(kDialogId, kDelete);
    m_btnExit = AnalysisWidgets::MakeButton(kDialogId, kExit);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_btnAdd);
    buttons->addWidget(m_btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(m_btnExit);
    auto* body = new QHBoxLayout;
    body->addWidget(m_list, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(text(kListLabel)));
    layout->addLayout(body);
    ScreenFit::SizeWindow(this, QSize(520, 340));

    connect(m_btnAdd, &QPushButton::clicked, this, &CEvapDlg::OnAdd);
    connect(m_btnDelete, &QPushButton::clicked, this, &CEvapDlg::OnDelete);
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::accept);
}

void CEvapDlg::OnInitDialog()
{
    // Runs once however often exec is called; a failed open is not retried here, but AddWater and
    // OnDelete try again.
    if (m_initDone)
        return;
    m_initDone = true;
    // When the store cannot be opened the list stays empty.
    if (!m_db.Open(m_folder, u"pan-water")) {
        ShowError(m_db.LastError());
        return;
    }
    Load();
}

int CEvapDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CEvapDlg::Load()
{
    QList<WaterAdditions::Addition> additions;
    // Whatever List returned is shown even when it reports failure, and the error follows.
    const bool ok = m_db.List(m_facIndex, m_channel, additions);
    for (const WaterAdditions::Addition& a : additions) {
        // Loaded amounts carry the " mm" unit.
        auto* item = new QTreeWidgetItem(m_list, {a.time, AmountText(a.amount) + u" mm"_s});
        item->setTextAlignment(1, Qt::AlignCenter);
    }
    if (!ok)
        ShowError(m_db.LastError());
}

void CEvapDlg::OnAdd()
{
    CEvapAddDlg add(this);
    // Cancel stores nothing.
    if (add.exec() != QDialog::Accepted)
        return;
    AddWater(add.Time(), add.Amount());
}

bool CEvapDlg::AddWater(const QDateTime& time, double amount)
{
    // The store is opened on demand; a failed open or add shows the error and adds no row.
    if ((!m_db.IsOpen() && !m_db.Open(m_folder, u"pan-water")) || !m_db.Add(m_facIndex, m_channel, time, amount)) {
        ShowError(m_db.LastError());
        return false;
    }
    // The unit joins the amount when the list is loaded again.
    auto* item = new QTreeWidgetItem(m_list, {WaterAdditions::TimeText(time), AmountText(amount)});
    item->setTextAlignment(1, Qt::AlignCenter);
    return true;
}

bool CEvapDlg::OnDelete()
{
    QTreeWidgetItem* item = m_list->currentItem();
    // A current item that is not selected does not count, so both are required.
    if (!item || !item->isSelected()) {
        ShowMessage(LoadResString(AnalysisIds::kStrSelectColumn), QString(), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The time is read before the item is deleted, since deleting frees it.
    const QString time = item->text(0);
    delete item;
    // The addition is found by its time text on this FacIndex and channel.
    if ((!m_db.IsOpen() && !m_db.Open(m_folder, u"pan-water")) || !m_db.Delete(m_facIndex, m_channel, time)) {
        ShowError(m_db.LastError());
        return false;
    }
    return true;
}
