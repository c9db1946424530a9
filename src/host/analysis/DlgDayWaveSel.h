#pragma once

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/AnalysisDb.h"
#include "core/analysis/DayWave.h"
#include "core/common/ProgramFolder.h"
#include "core/registry/StationEqu.h"
#include "host/analysis/WindowWorker.h"

#include <QDialog>

class CDlgDayWave;
class COffice2003Button;
class QComboBox;
class QDateEdit;

// The month curve's data: the operator picks a station, one of its elements,
// the table and a month; OK computes one value per day (the average, the sum of
// a rain element, the evaporation of a pan element) and writes the month into
// the sheet that opened the dialog. OK stays disabled while there is no
// element to compute. The databases are checked at the start and the month is
// computed on a worker (WindowWorker): the dialog closes once the month is
// written back, and closing it meanwhile cancels the computation.
class CDlgDayWaveSel : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = AnalysisIds::kDlgDayCurveChoice;

    // The water additions are those of the folder.
    explicit CDlgDayWaveSel(const ProgramFolder& folder, QWidget* parent = nullptr);

    void SetTarget(CDlgDayWave* target) { m_target = target; }
    void SetConnectionString(const DbConnectionSettings& settings) { m_settings = settings; }
    QList<CStationEqu>& StationList() { return m_stations; }

    // The first-time set-up: the lists and a check of the two databases.
    void OnInitDialog();
    int exec() override;
    void done(int result) override;

    void FillStations();
    void FillElements(const CStationEqu& station);
    void OnStationChange();
    void OnElementChange();
    // Starts computing the month (false when there is nothing to compute);
    // once computed it is written back and the dialog accepted.
    bool OnOk();
    bool IsRunning() const { return m_worker.Running(); }
    // Tests only: waits for the work under way and takes its outcome. True
    // when the last month computed had every day.
    bool WaitForResult();

    QComboBox* m_comboStation;
    QComboBox* m_comboElement;
    QComboBox* m_comboTable;
    QDateEdit* m_month;
    COffice2003Button* m_btnOk;
    COffice2003Button* m_btnCancel;

    // The current element.
    QString m_eleName;
    QString m_eleColumn;
    int m_eleCode = 100;
    int m_eleDots = 0;
    CStationEqu m_curStation;

private:
    struct Computed
    {
        DayValues values;
        bool ok = false;
        QString error;
    };

    void UpdateOk();
    void EnableControls(bool on);
    void WriteBack(Computed& computed, int year, int month);

    DbConnectionSettings m_settings;
    QList<CStationEqu> m_stations;
    QList<SqlTable> m_tables;
    const ProgramFolder m_folder;
    CDlgDayWave* m_target = nullptr;
    bool m_initDone = false;
    bool m_lastOk = false;
    // Last: they go first, each cancelling its run.
    WindowWorker<QString> m_check{this};
    WindowWorker<Computed> m_worker{this};
};
