/*
 * Lets the user choose a station, one of its elements, a data table and a month, and computes that
 * month's daily values in the background. Opening the dialog fills the combos and starts a
 * background check of the data database and the water-additions database; that check only reports
 * errors. OK starts the computation with copies of the current choices and disables the inputs.
 * When the result arrives, WriteBack shows any error, writes a DayWaveMonth and the station number
 * into the target CDlgDayWave, and accepts. Closing the dialog stops both background tasks.
 */
#include "host/analysis/DlgDayWaveSel.h"

#include "core/analysis/AnalysisIds.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/storage/DbConnection.h"
#include "host/analysis/AnalysisWidgets.h"
#include "host/analysis/DlgDayWave.h"
#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kComboElement = 1199;
constexpr int kComboTable = 1223;
constexpr int kMonth = 1102;
constexpr int kStationLabel = 2000;
constexpr int kElementLabel = 2001;
constexpr int kTableLabel = 2002;
constexpr int kMonthLabel = 2003;

QString Text(int control)
{
    return UiTexts::DialogText(CDlgDayWaveSel::kDialogId, control);
}

// The picker's display format in Qt's letters: the table's "yyyy/MM" and
// "yyyy年MM月" read the same.
QString MonthFormat()
{
    return LoadResString(AnalysisIds::kStrMonthPickerFormat);
}

} // namespace

CDlgDayWaveSel::CDlgDayWaveSel(const ProgramFolder& folder, QWidget* parent) : QDialog(parent), m_folder(folder)
{
    setWindowTitle(Text(UiTexts::kCaption));
    // The table list is read once, at construction; FillStations later lists these tables in
    // order.
    m_tables = QueryTables();
    auto combo = [](int id) {
        auto* c = new QComboBox;
        c->setObjectName(u"combo"_s + QString::number(id));
        c->setMinimumWidth(200);
        return c;
    };
    m_comboStation = combo(AnalysisWidgets::kComboStation);
    m_comboElement = combo(kComboElement);
    m_comboTable = combo(kComboTable);
    m_month = new QDateEdit;
    m_month->setObjectName(AnalysisWidgets::Named(kMonth, "picker"));
    m_btnOk = new COffice2003Button(Text(UiTexts::kOk));
    m_btnOk->setObjectName(AnalysisWidgets::Named(UiTexts::kOk, "button"));
    m_btnCancel = new COffice2003Button(Text(UiTexts::kCancel));
    m_btnCancel->setObjectName(AnalysisWidgets::Named(UiTexts::kCancel, "button"));
    for (COffice2003Button* b : {m_btnOk, m_btnCancel}) {
        b->setMinimumHeight(26);
        b->setMinimumWidth(90);
    }
    auto* grid = new QGridLayout;
    const std::pair<int, QWidget*> rows[] = {
        {kStationLabel, m_comboStation}, {kElementLabel, m_comboElement}, {kTableLabel, m_comboTable},
        {kMonthLabel, m_month}};
    int r = 0;
    for (const auto& [label, widget] : rows) {
        grid->addWidget(new QLabel(Text(label)), r, 0);
        grid->addWidget(widget, r++, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // OnOk returns true only when it has started the computation, and WriteBack then accepts. When
    // it returns false, this lambda accepts the dialog immediately.
    connect(m_btnOk, &QPushButton::clicked, this, [this] {
        if (!OnOk())
            accept();
    });
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgDayWaveSel::OnInitDialog()
{
    if (m_initDone)
        return;
    m_initDone = true;
    // The month picker gets its display format only here, at first exec, not at construction.
    m_month->setDisplayFormat(MonthFormat());
    m_month->setDate(QDate::currentDate());
    FillStations();
    // These signals are connected only after FillStations, which calls OnStationChange directly
    // for the initial choice.
    connect(m_comboStation, &QComboBox::currentIndexChanged, this, &CDlgDayWaveSel::OnStationChange);
    connect(m_comboElement, &QComboBox::currentIndexChanged, this, &CDlgDayWaveSel::OnElementChange);
    // A database that cannot be reached is told as the operator starts.
    m_check.Start([settings = m_settings, folder = m_folder](WorkGuard& guard, const auto& hand) {
        DbConnection data;
        guard.Guard(data);
        if (!data.Open(settings, u"daywave", DbKind::Data)) {
            hand(data.LastError());
            return;
        }
        // No water additions database: no water was ever added.
        DbConnection water;
        // A failure with an empty error message counts as the database being absent and is not
        // reported.
        if (!OpenWaterAdditions(folder, water) && !water.LastError().isEmpty())
            hand(water.LastError());
    }, [](QString& error) { ShowMessage(error, LoadResString(AnalysisIds::kStrPrompt), MB_OK); });
}

int CDlgDayWaveSel::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CDlgDayWaveSel::done(int result)
{
    // Both background tasks are stopped, and the inputs are enabled again, before the dialog
    // closes.
    m_worker.Stop();
    m_check.Stop();
    EnableControls(true);
    QDialog::done(result);
}

void CDlgDayWaveSel::EnableControls(bool on)
{
    for (QWidget* input : std::initializer_list<QWidget*>{m_comboStation, m_comboElement, m_comboTable, m_month})
        input->setEnabled(on);
    if (on)
        UpdateOk();
    else
        m_btnOk->setEnabled(false);
}

bool CDlgDayWaveSel::WaitForResult()
{
    // Waits for the check and then the computation. It returns the ok flag that the last WriteBack
    // recorded, or false if none has run.
    m_check.WaitForTest();
    m_worker.WaitForTest();
    return m_lastOk;
}

void CDlgDayWaveSel::FillStations()
{
    // Refilling would otherwise fire currentIndexChanged for every item added; the blockers hold
    // until the function returns.
    const QSignalBlocker blockTable(m_comboTable);
    const QSignalBlocker blockStation(m_comboStation);
    m_comboTable->clear();
    for (const SqlTable& table : m_tables)
        m_comboTable->addItem(table.displayName);
    if (!m_tables.isEmpty())
        m_comboTable->setCurrentIndex(int(m_tables.size()) - 1);
    m_comboStation->clear();
    for (const CStationEqu& station : m_stations)
        m_comboStation->addItem(station.FacName);
    m_comboStation->setCurrentIndex(m_stations.isEmpty() ? -1 : 0);
    OnStationChange();
}

void CDlgDayWaveSel::OnStationChange()
{
    const int i = m_comboStation->currentIndex();
    if (i < 0 || i >= m_stations.size()) {
        m_curStation = CStationEqu();
        FillElements(m_curStation);
        return;
    }
    m_curStation = m_stations[i];
    FillElements(m_curStation);
}

void CDlgDayWaveSel::FillElements(const CStationEqu& station)
{
    {
        const QSignalBlocker block(m_comboElement);
        m_comboElement->clear();
        m_comboElement->addItems(station.EleNames);
        // A station with no channels leaves no element selected. OnElementChange then keeps the
        // cleared fields, so OK stays disabled.
        m_comboElement->setCurrentIndex(station.ChannelCount() > 0 ? 0 : -1);
    }
    m_eleName.clear();
    m_eleColumn.clear();
    // The element fields are reset before OnElementChange, so a failed selection cannot keep the
    // previous station's element.
    m_eleCode = 100;
    m_eleDots = 0;
    OnElementChange();
}

void CDlgDayWaveSel::OnElementChange()
{
    const int i = m_comboElement->currentIndex();
    if (i >= 0 && i < m_curStation.ChannelCount()) {
        m_eleName = m_curStation.EleNames[i];
        m_eleColumn = m_curStation.EleColumns[i];
        m_eleCode = m_curStation.EleCodes[i];
        m_eleDots = m_curStation.EleDots[i];
    }
    UpdateOk();
}

void CDlgDayWaveSel::UpdateOk()
{
    // OK needs a station with a positive index and an element with a column name.
    m_btnOk->setEnabled(m_curStation.FacIndex > 0 && !m_eleColumn.isEmpty());
}

bool CDlgDayWaveSel::OnOk()
{
    // Returning false also covers a click while a computation is still running.
    if (m_curStation.FacIndex <= 0 || m_eleColumn.isEmpty() || m_worker.Running())
        return false;
    const int t = m_comboTable->currentIndex();
    // Index 0, or a list of fewer than two tables, takes the first table. Any other index takes
    // the last; with no tables, value(0) gives a default SqlTable.
    const SqlTable table = t == 0 || m_tables.size() < 2 ? m_tables.value(0) : m_tables.last();
    const QDate date = m_month->date();
    // An invalid date is sent as year 0 and month 0.
    const int year = date.isValid() ? date.year() : 0;
    const int month = date.isValid() ? date.month() : 0;
    const DayWaveQuery query{table.tableName, m_curStation.FacIndex, m_eleColumn, year, month};
    EnableControls(false);
    // The task captures copies of the settings, folder, element kind and query rather than this
    // dialog. Only the completion callback uses this dialog.
    m_worker.Start([settings = m_settings, folder = m_folder, kind = DayWaveKindOf(m_eleCode),
                    query](WorkGuard& guard, const auto& hand) {
        Computed computed;
        DbConnection data;
        guard.Guard(data);
        DbConnection water;
        if (!data.Open(settings, u"daywave", DbKind::Data)) {
            computed.error = data.LastError();
        } else {
            // Without a water-additions database, the reader gets a null pointer instead.
            DayWaveReader reader(data, OpenWaterAdditions(folder, water) ? &water : nullptr);
            computed.ok = reader.Compute(kind, query, computed.values);
            if (!computed.ok)
                computed.error = reader.LastError();
        }
        hand(std::move(computed));
    }, [this, year, month](Computed& computed) { WriteBack(computed, year, month); });
    return true;
}

void CDlgDayWaveSel::WriteBack(Computed& computed, int year, int month)
{
    EnableControls(true);
    // WaitForResult returns this flag.
    m_lastOk = computed.ok;
    if (!computed.ok)
        ShowMessage(computed.error, LoadResString(AnalysisIds::kStrPrompt), MB_OK);
    if (m_target) {
        // The target's month is replaced even after a failed computation, using whatever values
        // the reader left, and the dialog is accepted in either case.
        m_target->m_month = MakeDayWaveMonth(year, month, computed.values, m_eleDots, m_eleName, m_curStation.FacName);
        // The station index is zero-padded to five digits: 42 becomes "00042". Indexes of more
        // than five digits are kept whole.
        m_target->m_stationNumber = QString::number(m_curStation.FacIndex).rightJustified(5, u'0');
    }
    accept();
}
