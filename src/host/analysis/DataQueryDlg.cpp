/*
 * Implements the data query window: it builds the station, table and span row with the query
 * button, the list and the action buttons, and wires each button to an operation. Database work
 * runs on three WindowWorker members: a connection check started once at set-up, the read that
 * streams QueryPortion batches into the model through TakePortion and ends in OnReadingFinished,
 * and the span delete whose outcomes arrive in OnDeleted. Each worker lambda copies what it needs
 * and opens its own AnalysisDb, handing the connection to its guard. Export, backup, print and
 * clearing repeated times run on the window thread against the model. Delete and the printed page
 * header follow the model's last query, not the current pickers.
 */
#include "host/analysis/DataQueryDlg.h"

#include "core/analysis/ListBackup.h"
#include "core/analysis/ListExport.h"
#include "core/common/CountText.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "host/analysis/AnalysisWidgets.h"
#include "ui/Office2003Button.h"
#include "ui/ScreenFit.h"
#include "ui/UiTexts.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;
using namespace AnalysisIds;
using namespace AnalysisWidgets;

namespace {

// Control ids within this dialog, used both to load each control's text and to name its widget.
constexpr int kBtnQuery = 1200;
constexpr int kBtnExport = 1180;
constexpr int kBtnPrint = 1202;
constexpr int kList = 1201;
constexpr int kBtnDelete = 1126;
constexpr int kBtnBackup = 1177;
constexpr int kBtnClear = 1204;
constexpr int kStatic = 1107;

QString Text(int control)
{
    return UiTexts::DialogText(CDataQueryDlg::kDialogId, control);
}

// Formats n into the loaded resource string with CountText, as in the record count on the status
// line.
QString WithNumber(unsigned id, qint64 n)
{
    return CountText(LoadResString(id), n);
}

COffice2003Button* MakeButton(int id)
{
    return AnalysisWidgets::MakeButton(CDataQueryDlg::kDialogId, id);
}

// The picker's time to the second.
QDateTime PickerTime(const QDateTimeEdit* picker)
{
    return ToSecond(picker->dateTime());
}

} // namespace

CDataQueryDlg::CDataQueryDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(UiTexts::kCaption));
    // Filled before set-up because BindTableCombo later binds the table combo to this member by
    // pointer.
    m_tables = QueryTables();

    SpanRowPlan plan;
    plan.dialog = kDialogId;
    plan.format = u"yyyy-MM-dd HH:mm:ss"_s;
    plan.widest = u"0000-00-00 00:00:00"_s;
    // The query button is created here and becomes the span row's action, so it sits in the row
    // with the pickers.
    plan.action = m_btnQuery = MakeButton(kBtnQuery);
    const SpanRow row = MakeSpanRow(plan);
    m_comboStation = row.station;
    m_comboTable = row.table;
    m_timeStart = row.start;
    m_timeEnd = row.end;
    m_btnExport = MakeButton(kBtnExport);
    m_btnPrint = MakeButton(kBtnPrint);
    m_btnDelete = MakeButton(kBtnDelete);
    m_btnBackup = MakeButton(kBtnBackup);
    m_btnClear = MakeButton(kBtnClear);
    m_list = new QTableView;
    SetUpList(m_list, kList);
    m_list->setModel(&m_model);
    m_status = new QLabel(Text(kStatic));
    m_status->setObjectName(Named(kStatic, "static"));

    auto* buttons = new QHBoxLayout;
    for (COffice2003Button* button : {m_btnExport, m_btnPrint, m_btnDelete, m_btnBackup, m_btnClear})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row.layout);
    layout->addLayout(buttons);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_status);
    ScreenFit::SizeWindow(this, kUsualSize);

    connect(m_btnQuery, &QPushButton::clicked, this, &CDataQueryDlg::RunQuery);
    connect(m_btnDelete, &QPushButton::clicked, this, &CDataQueryDlg::DeleteData);
    connect(m_btnExport, &QPushButton::clicked, this, &CDataQueryDlg::ExportList);
    connect(m_btnPrint, &QPushButton::clicked, this, &CDataQueryDlg::PrintList);
    connect(m_btnBackup, &QPushButton::clicked, this, &CDataQueryDlg::BackupList);
    connect(m_btnClear, &QPushButton::clicked, this, &CDataQueryDlg::ClearDuplicateTimes);
}

// The workers cancel their runs as they go; nothing waits for them.
CDataQueryDlg::~CDataQueryDlg() = default;

void CDataQueryDlg::OnInitDialog()
{
    // Makes a second call a no-op, so a test's call followed by exec() adds no stations twice and
    // connects no signal twice.
    if (m_initDone)
        return;
    m_initDone = true;
    const QDateTime now = QDateTime::currentDateTime();
    m_timeEnd->setDateTime(now);
    // The default span is the last 24 hours (86400 seconds) ending now.
    m_timeStart->setDateTime(now.addSecs(-86400));
    BindTableCombo(m_comboTable, &m_tables, &m_curTable);
    for (const CStationEqu& station : m_stations)
        m_comboStation->addItem(station.FacName);
    // Connected only after the items are added; addItem on the empty combo already made index 0
    // current, so setCurrentIndex(0) emits nothing and SelectStation(0) is called directly.
    connect(m_comboStation, &QComboBox::currentIndexChanged, this, &CDataQueryDlg::SelectStation);
    if (!m_stations.isEmpty()) {
        m_comboStation->setCurrentIndex(0);
        SelectStation(0);
    }
    // Delete is enabled only if SetSuperuser(true) came before this call.
    EnableButtons(true);
    // A database that cannot be reached is told at once, as the operator
    // starts; the window is usable meanwhile.
    m_checking.Start(
        [settings = m_settings](WorkGuard& guard, const auto& hand) {
            AnalysisDb db;
            guard.Guard(db.Connection());
            // Only a failed open hands an outcome, so the message box appears only when the
            // database cannot be reached.
            if (!db.Open(settings, u"dataquery"))
                hand({false, db.LastError()});
        },
        [](Outcome& outcome) { ShowMessage(outcome.error, LoadResString(kStrPrompt), MB_OK); });
}

int CDataQueryDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CDataQueryDlg::SelectStation(int index)
{
    // Ignores -1 and any index past the list, so an empty or cleared combo changes nothing.
    if (index < 0 || index >= m_stations.size())
        return;
    // Another station ends a read still under way: its rows were the old
    // station's, and nothing else would give the buttons back.
    const bool wasReading = m_reading.Running();
    m_reading.Stop();
    m_model.SetStation(m_stations[index]);
    // The new station's columns need their own widths.
    SizeColumns();
    if (wasReading) {
        EnableButtons(true);
        SetStatus(Text(kStatic));
    }
}

void CDataQueryDlg::SizeColumns()
{
    // Wide enough for the heading and the first screen's cells.
    const QFontMetrics head = m_list->horizontalHeader()->fontMetrics();
    const QFontMetrics cells = m_list->fontMetrics();
    // At most 100 rows are measured: with 5000 rows listed, only rows 0 to 99 set the widths.
    const qsizetype sample = qMin<qsizetype>(m_model.ListRowCount(), 100);
    for (int c = 0; c < m_model.columnCount(); ++c) {
        int width = head.horizontalAdvance(m_model.ListHeading(c)) + 20;
        if (c == 0)
            width = qMax(width, cells.horizontalAdvance(u"0000-00-00 00:00:00"_s) + 16);
        for (qsizetype r = 0; r < sample; ++r)
            width = qMax(width, cells.horizontalAdvance(m_model.ListCell(r, c)) + 16);
        // Floors of 150 pixels for the time column and 80 for the others.
        m_list->setColumnWidth(c, qMax(c == 0 ? 150 : 80, width));
    }
}

void CDataQueryDlg::SetStatus(const QString& text)
{
    m_status->setText(text);
}

QString CDataQueryDlg::StatusText() const
{
    return m_status->text();
}

void CDataQueryDlg::EnableButtons(bool on)
{
    for (COffice2003Button* button : {m_btnQuery, m_btnExport, m_btnPrint, m_btnBackup, m_btnClear})
        button->setEnabled(on);
    // Delete needs both the general enable and the superuser flag.
    m_btnDelete->setEnabled(on && m_superuser);
}

bool CDataQueryDlg::SpanTimes(QDateTime& from, QDateTime& to) const
{
    from = PickerTime(m_timeStart);
    to = PickerTime(m_timeEnd);
    // Equal times pass; only a start later than the end is refused.
    if (from > to) {
        ShowMessage(LoadResString(kStrStartAfterEnd), QString(), MB_OK);
        return false;
    }
    return true;
}

void CDataQueryDlg::RunQuery()
{
    // The old read is stopped and the list emptied before the span is checked, so a refused span
    // also leaves an empty list.
    m_reading.Stop();
    m_model.Clear();
    QDateTime from, to;
    if (!SpanTimes(from, to))
        return;
    const CStationEqu station = m_model.Station();
    // A station without channels returns silently; the buttons are still enabled because disabling
    // comes later.
    if (station.ChannelCount() == 0)
        return;
    const DataQueryModel::Query query{true, m_curTable.tableName, station.FacIndex, from, to};
    // Resets the per-run state; m_read = {} makes ok true until a portion reports an error.
    m_firstTaken = false;
    m_readStart = DataQueryModel::Start::Started;
    m_read = {};
    // Remembered so that a run which lists nothing can put the line back.
    m_statusBefore = StatusText();
    SetStatus(LoadResString(kStrQuerying));
    EnableButtons(false);
    m_reading.Start(
        [settings = m_settings, station, query](WorkGuard& guard, const auto& hand) {
            AnalysisDb db;
            guard.Guard(db.Connection());
            // A failed open becomes one portion with start Failed, so TakePortion records Failed
            // and OnReadingFinished restores the status and shows the error.
            if (!db.Open(settings, u"dataquery")) {
                QueryPortion failed;
                failed.start = DataQueryModel::Start::Failed;
                failed.ok = false;
                failed.error = db.LastError();
                hand(std::move(failed));
                return;
            }
            ReadQuery(db, station, query, hand, guard.CancelFlag());
        },
        [this, query](QueryPortion& portion) { TakePortion(query, portion); }, [this] { OnReadingFinished(); });
}

void CDataQueryDlg::TakePortion(const DataQueryModel::Query& query, QueryPortion& portion)
{
    // std::exchange returns the old flag and sets it true, so only the first portion of a run
    // counts as first.
    const bool first = !std::exchange(m_firstTaken, true);
    if (first) {
        m_readStart = portion.start;
        // Only a query that found rows names the list (what Delete acts on).
        if (portion.start == DataQueryModel::Start::Started)
            m_model.StartListing(query);
    }
    // Rows are appended even from a portion that carries an error.
    m_model.Append(portion.rows);
    // Wide enough for the first screen.
    if (first)
        SizeColumns();
    // The error stays once set; later portions that are fine do not reset it.
    if (!portion.ok)
        m_read = {false, portion.error};
}

void CDataQueryDlg::FinishReading()
{
    // Waits for all three workers in turn: the check, the delete, then the read.
    m_checking.WaitForTest();
    m_deleting.WaitForTest();
    m_reading.WaitForTest();
}

void CDataQueryDlg::OnReadingFinished()
{
    EnableButtons(true);
    // Nothing listed: the line says what it said before.
    if (m_readStart != DataQueryModel::Start::Started)
        SetStatus(m_statusBefore);
    if (!m_read.ok) {
        // The rows read so far stay.
        ShowMessage(m_read.error, QString(), MB_OK);
        return;
    }
    // With 250 rows listed, the line shows the record count text formatted with 250.
    if (m_readStart == DataQueryModel::Start::Started)
        SetStatus(WithNumber(kStrRecordCount, m_model.ListRowCount()));
}

bool CDataQueryDlg::DeleteData()
{
    if (m_model.ListRowCount() == 0) {
        ShowMessage(LoadResString(kStrListEmpty), LoadResString(kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // Exactly what the list shows: the last query's station, table and span,
    // whatever the combos and pickers say now.
    const DataQueryModel::Query query = m_model.LastQuery();
    // These refusals are silent: no message, and the buttons keep their state.
    if (!m_superuser || !query.valid || IsReading() || IsDeleting())
        return false;
    if (ShowMessage(LoadResString(kStrDeleteQuestion), LoadResString(kStrPrompt), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    const QString before = StatusText();
    SetStatus(LoadResString(kStrDeleting));
    EnableButtons(false);
    m_deleting.Start(
        [settings = m_settings, query](WorkGuard& guard, const auto& hand) {
            AnalysisDb db;
            guard.Guard(db.Connection());
            if (!db.Open(settings, u"dataquery")) {
                hand({SpanDelete::Result::Refused, 0, db.LastError()});
                return;
            }
            // The delete is bounded by the last query's table, station index and span.
            SpanDelete remove(db, query.table, query.idfac, query.from, query.to);
            // hand is also passed into RunSettled, so OnDeleted can be reached before the final
            // outcome.
            hand(remove.RunSettled(guard.CancelFlag(), hand));
        },
        [this, before](SpanDelete::Outcome& outcome) { OnDeleted(outcome, before); });
    return true;
}

void CDataQueryDlg::OnDeleted(const SpanDelete::Outcome& outcome, const QString& statusBefore)
{
    switch (outcome.result) {
    // The buttons stay disabled while the outcome is still open.
    case SpanDelete::Result::Unknown:
        // Told as neither: the server is asked again until it says.
        SetStatus(LoadResString(kStrDeleteUnknown));
        return;
    case SpanDelete::Result::Refused:
        EnableButtons(true);
        SetStatus(statusBefore);
        ShowMessage(LoadResString(kStrDeleteFailed) + u'\n' + outcome.error, QString(), MB_OK | MB_ICONERROR);
        return;
    case SpanDelete::Result::Deleted:
        EnableButtons(true);
        // The listed rows are gone from the database, so the list is emptied.
        m_model.Clear();
        SetStatus(LoadResString(kStrDeleteDone));
        return;
    }
}

QString CDataQueryDlg::ChoosePath(const QString& defaultName, const QString& filter, const QString& suffix)
{
    // The name gets the suffix its filter promises.
    if (m_choosePath)
        return WithSuffix(m_choosePath(defaultName, filter), suffix);
    return ChooseSavePath(this, defaultName, filter, suffix, false);
}

bool CDataQueryDlg::ExportList()
{
    if (m_model.ListRowCount() == 0) {
        ShowMessage(LoadResString(kStrListEmpty), LoadResString(kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The same now names the default file and is written into the export.
    const QString path = ChoosePath(ListExport::DefaultFileName(now, u".xls"_s),
                                    u"Excel (*.xls);;Excel 97-2003(.xls) (*.xls);;All files(*.*) (*)"_s, u".xls"_s);
    if (path.isEmpty())
        return false;
    const QString before = StatusText();
    EnableButtons(false);
    SetStatus(LoadResString(kStrExporting));
    QString error;
    // Runs on the window thread; the buttons are off until it returns.
    const bool ok = ListExport::WriteFile(path, m_model, LoadResString(kStrQueryTitle),
                                          LoadResString(kStrStatistically), now, &error);
    EnableButtons(true);
    if (!ok) {
        SetStatus(before);
        ShowMessage(LoadResString(kStrExportFailed) + u'\n' + error, QString(), MB_OK | MB_ICONERROR);
        return false;
    }
    SetStatus(LoadResString(kStrExportDone));
    return true;
}

ListPrinter::Sheet CDataQueryDlg::PrintSheet() const
{
    ListPrinter::Sheet sheet = AnalysisWidgets::PrintSheetOf(m_model, LoadResString(kStrPrintTitle));
    // Every page says whose rows it holds, from where and of when.
    const DataQueryModel::Query& query = m_model.LastQuery();
    if (query.valid) {
        QString table = query.table;
        // Shows the table's display name; if no table matches, the raw table name stays.
        for (const SqlTable& t : m_tables) {
            if (t.tableName == query.table)
                table = t.displayName;
        }
        const QString format = u"yyyy-MM-dd HH:mm:ss"_s;
        // The header takes the station name, the table, and the span's start and end to the
        // second.
        sheet.pageHeader = LoadResString(kStrPrintPageHeader)
                               .arg(m_model.Station().FacName, table, query.from.toString(format),
                                    query.to.toString(format));
    }
    return sheet;
}

void CDataQueryDlg::PrintList()
{
    // Print checks the column count, not the row count.
    if (m_model.ListColumnCount() == 0) {
        ShowMessage(LoadResString(kStrListEmpty), LoadResString(kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return;
    }
    EnableButtons(false);
    PreviewList(PrintSheet(), this, Text(kBtnPrint));
    EnableButtons(true);
}

bool CDataQueryDlg::BackupList()
{
    if (m_model.ListColumnCount() == 0) {
        ShowMessage(LoadResString(kStrListEmpty), LoadResString(kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const QString path = ChoosePath(ListExport::DefaultFileName(QDateTime::currentDateTime(), u".db"_s),
                                    u"SQLite (*.db);;All files(*.*) (*)"_s, u".db"_s);
    if (path.isEmpty())
        return false;
    const QString before = StatusText();
    EnableButtons(false);
    SetStatus(LoadResString(kStrBackingUp));
    QString error;
    // Writes the listed rows with the station's element columns.
    const ListBackup::Result result = ListBackup::Write(path, m_model, m_model.Station().EleColumns, &error);
    EnableButtons(true);
    switch (result) {
    case ListBackup::Result::Done:
        SetStatus(LoadResString(kStrBackupDone));
        return true;
    case ListBackup::Result::DuplicateTimes:
        SetStatus(before);
        ShowMessage(LoadResString(kStrBackupDuplicateTimes), QString(), MB_OK | MB_ICONWARNING);
        return false;
    case ListBackup::Result::FileExists:
        SetStatus(before);
        // The %s in the message is replaced by the chosen path.
        ShowMessage(LoadResString(kStrFileExists).replace(u"%s"_s, path), QString(), MB_OK | MB_ICONWARNING);
        return false;
    case ListBackup::Result::Failed:
        SetStatus(before);
        ShowMessage(LoadResString(kStrBackupFailed) + u'\n' + error, QString(), MB_OK | MB_ICONERROR);
        return false;
    }
    // Reached only for a result outside the four listed values.
    return false;
}

void CDataQueryDlg::ClearDuplicateTimes()
{
    // Refused during a read, since portions would keep appending rows.
    if (IsReading())
        return;
    EnableButtons(false);
    SetStatus(LoadResString(kStrClearingDuplicates));
    // The model returns how many rows remain, and that count becomes the status line.
    const qsizetype left = m_model.ClearDuplicateTimes();
    SetStatus(WithNumber(kStrRecordCount, left));
    EnableButtons(true);
}
