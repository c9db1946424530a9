#pragma once

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/StatisticsIds.h"
#include "core/analysis/StatisticsRun.h"
#include "core/registry/StationEqu.h"
#include "host/analysis/WindowWorker.h"
#include "ui/ListPrinter.h"

#include <QDialog>
#include <QList>
#include <QSize>

#include <functional>

class COffice2003Button;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QTableView;
class QTableWidget;

// Statistics by period: for one station's element of the real-time or the
// history table, over a span, the raw values or per year, quarter, month, day,
// hour or ten minutes the maximum, minimum and average (the sum for rain and
// evaporation). The computation runs on a worker with a connection of its own
// (WindowWorker), which the window never waits for; the list is exported and
// printed like the data query's.
class CDataCountDlg : public QDialog
{
    Q_OBJECT

public:
    // Its size where the screen has room for it.
    static constexpr QSize kUsualSize{1000, 600};
    static constexpr int kDialogId = StatisticsIds::kDlgStatistics;

    explicit CDataCountDlg(QWidget* parent = nullptr);
    ~CDataCountDlg() override;

    void SetConnectionString(const DbConnectionSettings& settings) { m_settings = settings; }
    // Appended by the opener, one per station in station order.
    QList<CStationEqu>& StationList() { return m_stations; }

    // The first-time set-up; exec() runs it, tests call it before show().
    void OnInitDialog();
    int exec() override;
    // Closing cancels a running computation and forgets it.
    void done(int result) override;

    void SelectStation(int index);
    void SelectElement(int index);
    void SelectKind(int kind);
    void SetSpan(const QDateTime& from, const QDateTime& to);
    // Starts the worker; false when it could not start (message shown).
    bool OnViewResults();
    // Tests only: waits for a running worker and shows its rows.
    void WaitForResults() { m_worker.WaitForTest(); }
    bool IsRunning() const { return m_worker.Running(); }
    bool ExportList();
    void PrintList();
    ListPrinter::Sheet PrintSheet() const;

    using PathChooser = std::function<QString(const QString& defaultName, const QString& filter)>;
    void SetPathChooser(PathChooser chooser) { m_choosePath = std::move(chooser); }

    const Statistics::ResultModel& Results() const { return m_model; }
    int Kind() const { return m_kind; }
    QString StatusText() const;

    QComboBox* m_comboStation;
    QComboBox* m_comboTable;
    QComboBox* m_comboElement;
    QDateTimeEdit* m_timeStart;
    QDateTimeEdit* m_timeEnd;
    QTableWidget* m_kinds;
    QTableView* m_list;
    QLabel* m_status;
    COffice2003Button* m_btnView;
    COffice2003Button* m_btnExport;
    COffice2003Button* m_btnPrint;

private:
    void BuildKinds();
    // The list's headings for the current kind and element.
    QStringList Headings() const;
    void SetupColumns();
    void EnableControls(bool on);
    void OnFinished(Statistics::Result& result);
    void StopWorker();

    struct Element
    {
        QString name, unit, column;
        int code = 100;
        int decimals = 0;
    };

    DbConnectionSettings m_settings;
    QList<CStationEqu> m_stations;
    QList<SqlTable> m_tables;
    SqlTable m_curTable;
    CStationEqu m_curStation;
    Element m_element;
    int m_kind = Statistics::kRawValues;
    Statistics::ResultModel m_model;
    PathChooser m_choosePath;
    // The headings and decimals of what the run computes.
    QStringList m_runHeadings;
    int m_runDecimals = 0;
    bool m_initDone = false;
    // Last: it goes first, cancelling its run.
    WindowWorker<Statistics::Result> m_worker{this};
};
