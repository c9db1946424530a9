/*
 * Lists the stations with a rain or pan-evaporation channel and, under the chosen one, its
 * channels; the combos feed SpecialSelection, which tracks the current station and element. On OK
 * the selection names the sheet to open; the sheet gets that station's FacIndex, channel, decimals
 * and the connection settings, then runs modally or is handed to the test runner. The selector is
 * not closed by OK, so several sheets can be opened in turn, and the lists are built once on the
 * first exec.
 */
#include "host/analysis/DlgSpecial.h"

#include "host/analysis/AnalysisWidgets.h"
#include "host/analysis/DlgYuLiangTJ.h"
#include "host/analysis/DlgZhengFaTJ.h"
#include "ui/Office2003Button.h"
#include "ui/ScreenFit.h"
#include "ui/UiTexts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kComboElement = 1199;
constexpr int kStationLabel = 2000;
constexpr int kElementLabel = 2001;

QString Text(int control)
{
    return UiTexts::DialogText(CDlgSpecial::kDialogId, control);
}

} // namespace

// Only the widgets are made here; the combos stay empty until OnInitDialog, because the opener
// appends to StationList after construction.
CDlgSpecial::CDlgSpecial(const ProgramFolder& folder, QWidget* parent) : QDialog(parent), m_folder(folder)
{
    setWindowTitle(Text(UiTexts::kCaption));
    m_comboStation = new QComboBox;
    m_comboStation->setObjectName(AnalysisWidgets::Named(AnalysisWidgets::kComboStation, "combo"));
    m_comboStation->setMaxVisibleItems(20);
    m_comboElement = new QComboBox;
    m_comboElement->setObjectName(AnalysisWidgets::Named(kComboElement, "combo"));
    m_comboElement->setMaxVisibleItems(20);
    m_btnOK = AnalysisWidgets::MakeButton(kDialogId, UiTexts::kOk);
    m_btnCancel = AnalysisWidgets::MakeButton(kDialogId, UiTexts::kCancel);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(Text(kStationLabel)), 0, 0);
    grid->addWidget(m_comboStation, 0, 1);
    grid->addWidget(new QLabel(Text(kElementLabel)), 1, 0);
    grid->addWidget(m_comboElement, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    ScreenFit::SizeWindow(this, QSize(400, 150));

    // OK opens a sheet and leaves the selector open; only Cancel closes it.
    connect(m_btnOK, &QPushButton::clicked, this, &CDlgSpecial::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgSpecial::OnInitDialog()
{
    // exec calls this every time; without the guard a second exec would add every station again
    // and connect each handler twice.
    if (m_initDone)
        return;
    m_initDone = true;
    m_selection.SetStations(m_stations);
    for (const CStationEqu& station : m_selection.Stations())
        m_comboStation->addItem(station.FacName);
    // With no stations both combos stay empty and the element list is never filled.
    if (!m_selection.Stations().isEmpty()) {
        m_comboStation->setCurrentIndex(0);
        FillElements();
    }
    // The handlers are connected only after the first fill, so the items added above do not run
    // them.
    connect(m_comboStation, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The element list is rebuilt only when SelectStation reports true.
        if (m_selection.SelectStation(index))
            FillElements();
    });
    connect(m_comboElement, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_selection.SelectElement(index); });
}

int CDlgSpecial::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CDlgSpecial::FillElements()
{
    // Clearing and refilling would emit currentIndexChanged and pass the passing indexes to
    // SelectElement; blocking keeps the element index that the selection itself chose.
    const QSignalBlocker block(m_comboElement);
    m_comboElement->clear();
    m_comboElement->addItems(m_selection.Current().EleNames);
    m_comboElement->setCurrentIndex(m_selection.ElementIndex());
}

void CDlgSpecial::RunSheet(SpecialSheetDlg& sheet)
{
    sheet.SetStation(m_selection.Current().FacIndex, m_selection.Channel(), m_selection.Decimals());
    sheet.SetConnectionString(m_settings);
    // A test runner receives the sheet instead of exec; the sheet is a local of OnOK, so the
    // runner may use it only during the call.
    if (m_runSheet)
        m_runSheet(sheet);
    else
        sheet.exec();
}

void CDlgSpecial::OnOK()
{
    // With Sheet::None nothing opens and the selector just stays as it is.
    switch (m_selection.SheetToOpen()) {
    case SpecialSelection::Sheet::Rainfall: {
        CDlgYuLiangTJ sheet(this);
        RunSheet(sheet);
        break;
    }
    case SpecialSelection::Sheet::Evaporation: {
        CDlgZhengFaTJ sheet(m_folder, this);
        RunSheet(sheet);
        break;
    }
    case SpecialSelection::Sheet::None:
        break;
    }
}
