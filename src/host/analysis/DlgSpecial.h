#pragma once

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/RainEvapSelection.h"
#include "core/common/ProgramFolder.h"
#include "core/storage/DbConnectionSettings.h"

#include <QDialog>

#include <functional>

class COffice2003Button;
class QComboBox;
class SpecialSheetDlg;

// The special-element selector: the stations with a rain or pan-evaporation
// channel, and their channels; OK opens the daily rainfall or the pan
// evaporation sheet for the picked channel and the selector stays open for the
// next one until Cancel.
class CDlgSpecial : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = AnalysisIds::kDlgSpecialElements;
    // The main frame's command that opens it.
    static constexpr int kCommandId = 32854;

    // The evaporation sheet reads the water additions of the folder.
    explicit CDlgSpecial(const ProgramFolder& folder, QWidget* parent = nullptr);

    void SetConnectionString(const DbConnectionSettings& settings) { m_settings = settings; }
    // Appended by the opener: only stations with a rain or evaporation channel.
    QList<CStationEqu>& StationList() { return m_stations; }

    void OnInitDialog();
    int exec() override;

    void OnOK();
    const SpecialSelection& Selection() const { return m_selection; }

    // Runs a sheet; tests replace it to look at the sheet instead of running it.
    using SheetRunner = std::function<void(SpecialSheetDlg& sheet)>;
    void SetSheetRunner(SheetRunner runner) { m_runSheet = std::move(runner); }

    QComboBox* m_comboStation;
    QComboBox* m_comboElement;
    COffice2003Button* m_btnOK;
    COffice2003Button* m_btnCancel;

private:
    void FillElements();
    void RunSheet(SpecialSheetDlg& sheet);

    const ProgramFolder m_folder;
    QList<CStationEqu> m_stations;
    SpecialSelection m_selection;
    DbConnectionSettings m_settings;
    SheetRunner m_runSheet;
    bool m_initDone = false;
};
