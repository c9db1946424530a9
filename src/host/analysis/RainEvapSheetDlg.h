#pragma once

#include "core/analysis/ObservationWindows.h"
#include "core/analysis/RainEvapSheets.h"
#include "core/analysis/TextTable.h"
#include "core/storage/DbConnectionSettings.h"
#include "host/analysis/WindowWorker.h"
#include "ui/ListPrinter.h"

#include <QDialog>
#include <QSize>

#include <functional>

class COffice2003Button;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QTableWidget;

// What the daily rainfall and the pan evaporation sheets share: the observation
// hour, the table, the two dates, the Statistics and Save-as-text buttons, the
// list and the status line. The selector sets the station, channel, decimals and
// the data database before exec(). The databases are checked at the start and
// each sheet is counted on a worker with connections of its own
// (WindowWorker): while it runs every input is disabled, a list rebuilt
// meanwhile (another hour) drops it, and closing the window cancels it; the
// window waits for none of them.
class SpecialSheetDlg : public QDialog
{
    Q_OBJECT

public:
    // Its size where the screen has room for it.
    static constexpr QSize kUsualSize{860, 520};
    static constexpr int kDefaultHour = 20;

    void SetStation(int FacIndex, int channel, int decimals)
    {
        m_facIndex = FacIndex;
        m_channel = channel;
        m_decimals = decimals;
    }
    void SetConnectionString(const DbConnectionSettings& settings) { m_settings = settings; }
    int FacIndex() const { return m_facIndex; }
    int Channel() const { return m_channel; }

    // The first-time set-up; exec() runs it, tests call it before show().
    void OnInitDialog();
    int exec() override;

    virtual void RunStatistics() = 0;
    bool IsRunning() const { return m_worker.Running(); }
    // Tests only: waits for the work under way (the check, a run) and takes
    // its outcome, as the event loop would.
    void WaitForRun();
    // Closing cancels a run and forgets it.
    void done(int result) override;
    // Writes the list as the text table, or tab-separated for a name ending in .xls.
    bool SaveAsText();
    // The list on paper (a preview with the print button).
    ListPrinter::Sheet PrintSheet() const;
    void PrintList();

    // The selected observation hour; -1 when none.
    int Hour() const;
    // dCurrent or dHistory, as the table list says.
    QString TableName() const;

    // Where Save as text writes: asks with a file dialog unless a test set it.
    using PathChooser = std::function<QString(const QString& defaultName, const QString& filter)>;
    void SetPathChooser(PathChooser chooser) { m_choosePath = std::move(chooser); }

    const StatisticsList& List() const { return m_rows; }
    QString StatusText() const;

    QComboBox* m_comboHour;
    QComboBox* m_comboTable;
    QDateEdit* m_dateStart;
    QDateEdit* m_dateEnd;
    COffice2003Button* m_btnStatistics;
    COffice2003Button* m_btnSave;
    COffice2003Button* m_btnPrint;
    QTableWidget* m_list;
    QLabel* m_status;

protected:
    SpecialSheetDlg(int dialogId, QWidget* parent);

    QString Text(int control) const;
    // Below the date row, for a sheet's own controls.
    QHBoxLayout* OptionRow() const { return m_optionRow; }

    // Rebuilds the columns (after clearing every row) for the hour.
    virtual void BuildColumns() = 0;
    // What the check at set-up does on the worker: opens the sheet's
    // databases on connections `guard` guards; the failure's text, or empty.
    using Check = std::function<QString(WorkGuard& guard)>;
    virtual Check DatabaseCheck() const = 0;
    virtual TextTable::Layout TableLayout() const = 0;
    virtual QString TableTitle(qsizetype rows) const = 0;
    virtual unsigned EmptyListMessage() const = 0;

    // Counts the sheet on the worker (`counting` says so meanwhile); the rows
    // it found are shown, a failure told, and the status line gives their
    // number by `counted` (a pattern with %d).
    using Count = std::function<SpecialSheets::Run(WorkGuard& guard)>;
    void StartRun(Count count, unsigned counting, unsigned counted);
    // Ends a run under way without its rows.
    void StopRun();
    virtual void EnableInputs(bool on);

    void SetColumns(const QStringList& headings, const QList<int>& widths);
    void ShowRows(const QList<QStringList>& rows);
    void ClearRows();
    void SetStatus(const QString& text);
    void SetDateFormat(unsigned formatId);

    int m_facIndex = 0;
    int m_channel = 0;
    int m_decimals = 0;
    DbConnectionSettings m_settings;
    StatisticsList m_rows;

private:
    QString ChoosePath(const QString& defaultName, const QString& filter);

    int m_dialogId;
    bool m_initDone = false;
    QHBoxLayout* m_optionRow;
    PathChooser m_choosePath;
    // Last: they go first, each cancelling its run.
    WindowWorker<QString> m_check{this};
    WindowWorker<SpecialSheets::Run> m_worker{this};
};
