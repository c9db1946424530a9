#pragma once

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/AnalysisIds.h"
#include "core/analysis/DataQueryModel.h"
#include "core/analysis/SpanDelete.h"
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

// The data query: the stored samples of one station from the real-time or the
// history table over a span, listed as they come. From the list the operator
// exports, prints (with a preview, or to PDF), backs up, removes repeated
// times, and, as the superuser, deletes the queried rows from the database.
// The opener gives the data database and the station descriptors before
// exec(). Every use of the database (the check at the start, the query, the
// delete) runs on a worker with a connection of its own (WindowWorker): the
// window waits for none, and a server that does not answer is told as such
// within the bound.
class CDataQueryDlg : public QDialog
{
    Q_OBJECT

public:
    // Its size where the screen has room for it.
    static constexpr QSize kUsualSize{980, 620};
    static constexpr int kDialogId = AnalysisIds::kDlgDataQuery;

    explicit CDataQueryDlg(QWidget* parent = nullptr);
    ~CDataQueryDlg() override;

    void SetConnectionString(const DbConnectionSettings& settings) { m_settings = settings; }
    // Appended by the opener, one per station in station order.
    QList<CStationEqu>& StationList() { return m_stations; }
    // Delete is offered to the superuser only.
    void SetSuperuser(bool on) { m_superuser = on; }

    // The first-time set-up (combos, columns, a check of the database); exec()
    // runs it, tests call it before show().
    void OnInitDialog();
    int exec() override;

    // The operations behind the buttons. DeleteData is true once the delete
    // is under way (its outcome follows).
    void SelectStation(int index);
    void RunQuery();
    bool DeleteData();
    bool ExportList();
    void PrintList();
    bool BackupList();
    void ClearDuplicateTimes();
    void EnableButtons(bool on);

    // Tests only: waits for the work under way (the check, the query, the
    // delete) and takes its outcome, as the event loop would.
    void FinishReading();
    bool IsReading() const { return m_reading.Running(); }
    bool IsDeleting() const { return m_deleting.Running(); }

    // Where Export and Backups write: asks with a file dialog unless a test set it.
    using PathChooser = std::function<QString(const QString& defaultName, const QString& filter)>;
    void SetPathChooser(PathChooser chooser) { m_choosePath = std::move(chooser); }

    // The sheet that Print shows.
    ListPrinter::Sheet PrintSheet() const;

    DataQueryModel& Model() { return m_model; }
    QString StatusText() const;

    QComboBox* m_comboStation;
    QComboBox* m_comboTable;
    QDateTimeEdit* m_timeStart;
    QDateTimeEdit* m_timeEnd;
    QTableView* m_list;
    QLabel* m_status;
    COffice2003Button* m_btnQuery;
    COffice2003Button* m_btnDelete;
    COffice2003Button* m_btnExport;
    COffice2003Button* m_btnPrint;
    COffice2003Button* m_btnBackup;
    COffice2003Button* m_btnClear;

private:
    struct Outcome
    {
        bool ok = true;
        QString error;
    };

    void TakePortion(const DataQueryModel::Query& query, QueryPortion& portion);
    void OnReadingFinished();
    void OnDeleted(const SpanDelete::Outcome& outcome, const QString& statusBefore);
    void SizeColumns();
    void SetStatus(const QString& text);
    QString ChoosePath(const QString& defaultName, const QString& filter, const QString& suffix);
    bool SpanTimes(QDateTime& from, QDateTime& to) const;

    DbConnectionSettings m_settings;
    QList<CStationEqu> m_stations;
    QList<SqlTable> m_tables;
    SqlTable m_curTable;
    DataQueryModel m_model;
    PathChooser m_choosePath;
    bool m_superuser = false;
    bool m_initDone = false;
    // The query being read: how it started (its first portion), how it ends.
    bool m_firstTaken = false;
    DataQueryModel::Start m_readStart = DataQueryModel::Start::Started;
    Outcome m_read;
    QString m_statusBefore;
    // Last: they go first, each cancelling its run.
    WindowWorker<Outcome> m_checking{this};
    WindowWorker<QueryPortion> m_reading{this};
    WindowWorker<SpanDelete::Outcome> m_deleting{this};
};
