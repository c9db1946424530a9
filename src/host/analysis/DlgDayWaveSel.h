#pragma once

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/AnalysisDb.h"
#include "core/analysis/DayWave.h"
#include "core/common/ProgramFolder.h"
#include "core/registry/StationEqu.h"
#include "core/storage/DbConnection.h"

#include <QDialog>

class CDlgDayWave;
class COffice2003Button;
class QComboBox;
class QDateEdit;

// The month curve's data: the operator picks a station, one of its elements,
// the table and a month; OK computes one value per day (the average, the sum of
// a rain element, the evaporation of a pan element) and writes the month into
// the sheet that opened the dialog. OK stays disabled while there is no
// element to compute.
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

    // The first-time set-up: the lists and the two connections.
    void OnInitDialog();
    int exec() override;

    void FillStations();
    void FillElements(const CStationEqu& station);
    void OnStationChange();
    void OnElementChange();
    // Computes and writes back; true when every day was computed.
    bool OnOk();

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
    void UpdateOk();

    DbConnectionSettings m_settings;
    QList<CStationEqu> m_stations;
    QList<SqlTable> m_tables;
    DbConnection m_data;
    const ProgramFolder m_folder;
    DbConnection m_water;
    CDlgDayWave* m_target = nullptr;
    bool m_initDone = false;
};
