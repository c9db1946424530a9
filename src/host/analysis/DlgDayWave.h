#pragma once

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/DayWave.h"
#include "core/analysis/DayWaveSheet.h"
#include "core/common/ProgramFolder.h"
#include "core/registry/StationEqu.h"
#include "host/analysis/PictureExport.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <array>

class COffice2003Button;
class QComboBox;
class QHBoxLayout;
class QLineEdit;

// The month sheet: a titled box with the table of the 31 days (date, value) at
// the right and the chart of the daily values, drawn as a smooth curve, at the
// left. A click on a day's value or on a title opens an editor over it; what is
// typed changes the sheet only, until the owner sets the sheet again.
class CDlgDayWaveMy : public QWidget
{
    Q_OBJECT

public:
    explicit CDlgDayWaveMy(QWidget* parent = nullptr);

    void SetTitles(const std::array<QString, 4>& titles);
    void SetDays(const std::array<QString, 31>& labels, const std::array<QString, 31>& texts,
                 const std::array<double, 31>& values);
    void SetLimits(double lower, double upper);

    // The whole sheet with its box at (2, 2), 4 pixels larger than the box.
    QImage RenderBitmap() const;
    // A text of the day table in its cell (the cell's top and left edges are
    // the table's lines), in the painter's font or, where that is too large
    // for the cell, a smaller one.
    static void DrawCellText(class QPainter& p, const QRect& cell, const QString& text);

    const DayWaveGeometry& Geometry() const { return m_geometry; }
    const std::array<QString, 4>& Titles() const { return m_titles; }
    const std::array<QString, 31>& Texts() const { return m_texts; }
    const std::array<SheetRect, 4>& TitleRects() const { return m_titleRects; }
    // The points the curve runs through, as last drawn in the window.
    QList<QPoint> CurvePoints() const;

    // In-place editing, as a click at p does it, and the commits of the editors.
    void ClickAt(QPoint p);
    void CommitValueEditor();
    void CommitTitleEditor();
    // Hides both editors without committing them.
    void CloseEditors();
    QLineEdit* ValueEditor() const { return m_valueEditor; }
    QLineEdit* TitleEditor() const { return m_titleEditor; }
    int EditedDay() const { return m_editDay; }
    int EditedTitle() const { return m_editTitle; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Draws the sheet laid out by g; the title rectangles come back.
    void DrawSheet(class QPainter& p, const DayWaveGeometry& g, std::array<SheetRect, 4>& titleRects) const;
    void DrawCurve(class QPainter& p, const DayWaveGeometry& g) const;

    DayWaveGeometry m_geometry;
    double m_lower = 0;
    double m_upper = 100;
    std::array<QString, 31> m_labels;
    std::array<QString, 31> m_texts;
    std::array<double, 31> m_values{};
    std::array<QString, 4> m_titles;
    std::array<SheetRect, 4> m_titleRects{};
    QLineEdit* m_valueEditor;
    QLineEdit* m_titleEditor;
    int m_editDay = -1;
    int m_editTitle = -1;
};

// The month curve dialog: the sheet, "Generating curve" (the month's data from
// the data dialog), the chart limits with "Set", and Export as a picture.
class CDlgDayWave : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = AnalysisIds::kDlgDayCurves;

    // The data dialog reads the water additions of the folder.
    explicit CDlgDayWave(const ProgramFolder& folder, QWidget* parent = nullptr);

    // What the data dialog reads: the data database and the stations.
    void SetConnectionString(const DbConnectionSettings& settings) { m_settings = settings; }
    QList<CStationEqu>& StationList() { return m_stations; }
    void SetPathChooser(PictureExport::PathChooser chooser) { m_choosePath = std::move(chooser); }

    void OnInitDialog();
    int exec() override;

    // Generating curve: runs the data dialog; on OK shows what it wrote.
    void OnGenerate();
    // What follows an OK of the data dialog.
    void AfterGenerate();
    void OnSet();
    bool ExportPicture();

    // The month data the data dialog writes (see CDlgDayWaveSel).
    DayWaveMonth m_month;
    // The chosen station's number, five digits ("00001" until one is chosen).
    QString m_stationNumber;

    CDlgDayWaveMy* m_sheet;
    QLineEdit* m_editLower;
    QLineEdit* m_editUpper;
    QComboBox* m_comboMonth;
    QComboBox* m_comboDays;
    COffice2003Button* m_btnGenerate;
    COffice2003Button* m_btnExport;
    COffice2003Button* m_btnSet;

private:
    QHBoxLayout* LimitRow();

    const ProgramFolder m_folder;
    DbConnectionSettings m_settings;
    QList<CStationEqu> m_stations;
    PictureExport::PathChooser m_choosePath;
    bool m_initDone = false;
};
