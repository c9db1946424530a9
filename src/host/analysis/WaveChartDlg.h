#pragma once

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/AnalysisDb.h"
#include "core/analysis/LineChart.h"
#include "core/registry/StationEqu.h"
#include "host/analysis/PictureExport.h"
#include "host/analysis/WindowWorker.h"

#include <QDialog>
#include <QList>
#include <QSize>

#include <memory>
#include <vector>

class CGraphicStatic;
class COffice2003Button;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollBar;
class QSlider;

// The element curve: one element of one station from one data table over a
// span, read on a worker and shown as a line chart a window of points at a
// time. The slider sets the spacing of the points, the scroll bar moves from
// window to window, the check boxes add values and times, the limits can be
// reset and the chart saved as a picture. The opener gives the data database
// and the station descriptors before exec().
class CWaveChartDlg : public QDialog
{
    Q_OBJECT

public:
    // Its size where the screen has room for it.
    static constexpr QSize kUsualSize{1000, 620};
    static constexpr int kDialogId = AnalysisIds::kDlgWaveChart;

    explicit CWaveChartDlg(QWidget* parent = nullptr);
    ~CWaveChartDlg() override;

    void SetConnectionString(const DbConnectionSettings& settings) { m_settings = settings; }
    QList<CStationEqu>& StationList() { return m_stations; }
    void SetPathChooser(PictureExport::PathChooser chooser) { m_choosePath = std::move(chooser); }

    // The first-time set-up; exec() runs it, tests call it before show().
    void OnInitDialog();
    int exec() override;

    // The operations behind the controls.
    void LoadWave();
    bool IsLoading() const { return m_loader.Running(); }
    // Tests only: waits for a running read and shows its result.
    void WaitLoaded() { m_loader.WaitForTest(); }
    void ApplySpacing();
    void OnShowValue();
    void OnShowTime();
    void OnResetLimit();
    void OnScroll(int action);
    bool ExportPicture();

    const std::vector<tagWavePoint>& Points() const { return m_points; }
    int PointsPerWindow() const;

    QComboBox* m_comboStation;
    QComboBox* m_comboTable;
    QComboBox* m_comboElement;
    QDateTimeEdit* m_timeStart;
    QDateTimeEdit* m_timeEnd;
    QCheckBox* m_checkValue;
    QCheckBox* m_checkTime;
    QLineEdit* m_editLower;
    QLineEdit* m_editUpper;
    COffice2003Button* m_btnReset;
    QSlider* m_slider;
    QLabel* m_spacingText;
    COffice2003Button* m_btnShow;
    COffice2003Button* m_btnExport;
    CGraphicStatic* m_chart;
    QScrollBar* m_scroll;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QHBoxLayout* BuildViewRow();
    struct LoadResult
    {
        bool ok = false;
        QString error;
        std::vector<tagWavePoint> points;
    };

    void SelectStation(int index);
    void FillElements();
    void ApplyElement();
    void OnLoaded(LoadResult& result);
    void EnableButtons(bool on);
    void ShowWindow(int position);

    DbConnectionSettings m_settings;
    QList<CStationEqu> m_stations;
    QList<SqlTable> m_tables;
    SqlTable m_curTable;
    CStationEqu m_curStation;
    QString m_eleName;
    QString m_eleUnit;
    QString m_eleColumn;
    std::vector<tagWavePoint> m_points;
    LineChart::QueryGate m_gate;
    int m_lastSlider = -1;
    bool m_initDone = false;
    PictureExport::PathChooser m_choosePath;
    // Last: it goes first, cancelling its read; nothing waits for it.
    WindowWorker<LoadResult> m_loader{this};
};
