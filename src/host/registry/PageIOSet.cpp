/*
 * Edits the station's reply time-out and connection count as digit-only texts. OnSetActive shows
 * the texts kept when the page was last left, or the stored station values when nothing is kept.
 * OnKillActive keeps the texts exactly as typed. OnSave hands them to SaveIo, and the sheet shows
 * any refusal.
 */
#include "host/registry/PageIOSet.h"

#include "host/registry/SheetModifyDev.h"
#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"

#include "core/common/NumberText.h"
#include "core/registry/RegistryIds.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kFirstLabel = 2001;   // time-out, connection count
}

CPageIOSet::CPageIOSet(CSheetModifyDev& sheet)
    : SheetPage(sheet)
{
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(10);
    m_timeOut = new QLineEdit(this);
    m_reload = new QLineEdit(this);
    int row = 0;
    for (QLineEdit* edit : {m_timeOut, m_reload}) {
        edit->setAlignment(Qt::AlignCenter);
        // An empty text passes the validator; SaveIo judges it.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edit));
        edit->setMinimumWidth(120);
        // The label id follows the row, 2001 for time-out and 2002 for count, so the loop order
        // must match the label ids.
        grid->addWidget(new QLabel(UiTexts::DialogText(RegistryIds::kDlgCommPage, kFirstLabel + row), this), row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    grid->setColumnStretch(2, 1);
    Body()->addLayout(grid);
    Body()->addStretch(1);
    connect(SaveButton(), &QPushButton::clicked, this, &CPageIOSet::OnSave);
}

void CPageIOSet::OnSetActive()
{
    // Kept texts win even when empty, so a field cleared before leaving stays cleared on return.
    if (const auto& kept = m_sheet.Model().KeptIo()) {
        m_timeOut->setText(kept->timeOut);
        m_reload->setText(kept->reload);
        return;
    }
    m_timeOut->setText(FormatInt(m_sheet.Station().TimeOut));
    m_reload->setText(FormatInt(m_sheet.Station().ReLoad));
}

void CPageIOSet::OnKillActive()
{
    m_sheet.Model().KeepIo(m_timeOut->text(), m_reload->text());
}

void CPageIOSet::Focus(StationSheetModel::SheetField field)
{
    if (field == StationSheetModel::SheetField::TimeOut)
        m_timeOut->setFocus();
    else if (field == StationSheetModel::SheetField::ReLoad)
        m_reload->setFocus();
}

void CPageIOSet::OnSave()
{
    m_sheet.ShowRefusal(m_sheet.Model().SaveIo(m_timeOut->text(), m_reload->text()));
}
