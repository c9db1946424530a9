#pragma once

#include "core/analysis/RoseSectors.h"
#include "core/analysis/StatisticsIds.h"
#include "core/controls/ControlFactory.h"
#include "core/registry/StationEqu.h"
#include "core/storage/DbConnectionSettings.h"
#include "host/analysis/WindowWorker.h"

#include <QDialog>
#include <QList>
#include <QSize>

#include <array>

class CMyTabCtrl;
class COffice2003Button;
class ControlSite;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QTableWidget;

// The page of the wind rose dialog that holds the wind rose control.
class CRoseFsDlg : public QWidget
{
    Q_OBJECT

public:
    explicit CRoseFsDlg(QWidget* parent = nullptr);

    // Creates the control through the class registry and sets it up; false when
    // the control is not registered (the page then stays empty).
    bool OnInitDialog(const ControlFactory& factory);
    bool IsInitialised() const { return m_initialised; }
    // Shows the 17 values (16 sectors and calm); false when the page has no control.
    bool PlotRose(const std::array<double, Rose::kRows>& values);
    void SetFillColor(quint32 colorRef);
    ControlSite* Site() const { return m_site; }

private:
    ControlSite* m_site;
    bool m_initialised = false;
};

// The wind rose of a station over a span: per direction sector (and calm) the
// number of readings, their share and their mean speed, and the roses of the
// mean speed and of the frequency drawn by the wind rose control. The tally is
// read on a worker (WindowWorker), which the window never waits for.
class CRoseDlg : public QDialog
{
    Q_OBJECT

public:
    // Its size where the screen has room for it.
    static constexpr QSize kUsualSize{1060, 640};
    static constexpr int kDialogId = StatisticsIds::kDlgRose;
    static constexpr quint32 kSpeedColor = 0x00FF00;
    static constexpr quint32 kFrequencyColor = 0xC000C0;

    // The rose control comes from factory.
    explicit CRoseDlg(const ControlFactory& factory, QWidget* parent = nullptr);
    ~CRoseDlg() override;

    void SetConnectionString(const DbConnectionSettings& settings) { m_settings = settings; }
    // The stations in list order (their descriptors name the wind channels).
    QList<CStationEqu>& StationList() { return m_stations; }

    void OnInitDialog();
    int exec() override;

    void SetSpan(const QDateTime& from, const QDateTime& to);
    void OnViewResults();
    bool IsRunning() const { return m_worker.Running(); }
    // Tests only: waits for the tally under way and shows it.
    void WaitForResults() { m_worker.WaitForTest(); }
    // Closing cancels a tally under way and forgets it.
    void done(int result) override;
    void OnSelchangeTab(int tab);

    const std::array<double, Rose::kRows>& MeanSpeeds() const { return m_speeds; }
    const std::array<double, Rose::kRows>& Frequencies() const { return m_frequencies; }
    QString Cell(int row, int column) const;
    QString StatusText() const;
    CRoseFsDlg* Page() const { return m_page; }

    QComboBox* m_comboStation;
    QComboBox* m_comboTable;
    QDateTimeEdit* m_timeStart;
    QDateTimeEdit* m_timeEnd;
    COffice2003Button* m_btnView;
    QTableWidget* m_list;
    CMyTabCtrl* m_tab;
    QLabel* m_status;

private:
    struct Counted
    {
        Rose::Tally tally;
        bool ok = false;
        QString error;
    };

    void BuildList();
    void SetCell(int row, int column, const QString& text);
    void PlotSelected();
    void ShowTally(const Counted& counted);
    void EnableControls(bool on);

    DbConnectionSettings m_settings;
    QList<CStationEqu> m_stations;
    ControlFactory m_factory;
    CRoseFsDlg* m_page;
    std::array<double, Rose::kRows> m_speeds{};
    std::array<double, Rose::kRows> m_frequencies{};
    bool m_initDone = false;
    // Last: it goes first, cancelling its run.
    WindowWorker<Counted> m_worker{this};
};
