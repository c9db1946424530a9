#pragma once

#include "core/analysis/AnalysisIds.h"
#include "core/common/ProgramFolder.h"
#include "core/storage/WaterAdditions.h"

#include <QDateTime>
#include <QDialog>
#include <QTimer>

class COffice2003Button;
class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QTreeWidget;

// One water addition as the observer enters it: when (the PC clock unless
// "Computer time" is unchecked) and how many millimetres.
class CEvapAddDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = AnalysisIds::kDlgWaterAddition;

    explicit CEvapAddDlg(QWidget* parent = nullptr);

    // OK: refuses an empty amount, else takes the time and the amount (text that is
    // no number counts 0) and closes.
    void OnOK();
    void SetComputerTime(bool on);

    QDateTime Time() const { return m_time; }
    double Amount() const { return m_amount; }

    QDateTimeEdit* m_picker;
    QCheckBox* m_checkComputerTime;
    QLineEdit* m_editAmount;

private:
    QTimer m_clock;
    QDateTime m_time;
    double m_amount = 0;
};

// The water additions of one pan (a station's channel): listed oldest first,
// added through CEvapAddDlg and deleted one at a time.
class CEvapDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = AnalysisIds::kDlgEvaporation;

    // The water additions are those of the folder.
    explicit CEvapDlg(const ProgramFolder& folder, QWidget* parent = nullptr);

    void SetStation(int FacIndex, int channel)
    {
        m_facIndex = FacIndex;
        m_channel = channel;
    }

    void OnInitDialog();
    int exec() override;

    // Runs CEvapAddDlg and stores what it gives.
    void OnAdd();
    bool AddWater(const QDateTime& time, double amount);
    // Deletes the selected addition (every stored row of its time on this channel).
    bool OnDelete();

    QTreeWidget* m_list;
    COffice2003Button* m_btnAdd;
    COffice2003Button* m_btnDelete;
    COffice2003Button* m_btnExit;

private:
    void Load();

    const ProgramFolder m_folder;
    WaterAdditions m_db;
    int m_facIndex = 0;
    int m_channel = 0;
    bool m_initDone = false;
};
