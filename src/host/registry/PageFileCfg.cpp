/*
 * Gives the file page two buttons: one saves the station being edited to a station file, the other
 * loads one into the model. Both ask for a path through Choose, which uses the chooser from
 * SetChooser when one is set and a QFileDialog otherwise. A save first puts the kept page inputs
 * through the model's checks and stops on a refusal.
 */
#include "host/registry/PageFileCfg.h"

#include "core/registry/RegistryIds.h"
#include "host/registry/SheetModifyDev.h"
#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"

#include "core/common/ResStrings.h"
#include "core/registry/StationFile.h"

#include <QDateTime>
#include <QFileDialog>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kSaveFile = 1009;
constexpr int kLoadFile = 1010;
}

CPageFileCfg::CPageFileCfg(CSheetModifyDev& sheet)
    : SheetPage(sheet, false)
{
    auto* save = new COffice2003Button(UiTexts::DialogText(RegistryIds::kDlgFilePage, kSaveFile), this);
    auto* load = new COffice2003Button(UiTexts::DialogText(RegistryIds::kDlgFilePage, kLoadFile), this);
    for (COffice2003Button* button : {save, load}) {
        button->setMinimumSize(220, 32);
        Body()->addWidget(button, 0, Qt::AlignHCenter);
    }
    // Stretches above and below centre the buttons vertically.
    Body()->insertStretch(0, 1);
    Body()->addStretch(1);
    connect(save, &QPushButton::clicked, this, &CPageFileCfg::OnSaveFile);
    connect(load, &QPushButton::clicked, this, &CPageFileCfg::OnLoadFile);
}

QString CPageFileCfg::Choose(bool save, const QString& proposed, bool& cancelled)
{
    QString path;
    if (m_choose) {
        path = m_choose(save, proposed);
        // Only a null path counts as cancelled; an empty non-null string goes on as a path.
        cancelled = path.isNull();
        return path;
    }
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(LoadResString(RegistryIds::kStrStationFileFilter));
    // The suffix is added when the typed name has none.
    dialog.setDefaultSuffix(u"JWB"_s);
    if (save)
        dialog.selectFile(proposed);
    cancelled = dialog.exec() != QDialog::Accepted;
    // An accepted dialog with no selected file returns an empty path with cancelled false.
    if (!cancelled && !dialog.selectedFiles().isEmpty())
        path = dialog.selectedFiles().first();
    return path;
}

void CPageFileCfg::OnSaveFile()
{
    // The file holds what the pages show, checked as a Save checks it.
    if (m_sheet.ShowRefusal(m_sheet.Model().TakeKept()))
        return;
    bool cancelled = false;
    const QString path =
        Choose(true, StationFile::ProposedName(m_sheet.Station().FacName, QDateTime::currentDateTime()), cancelled);
    if (!cancelled)
        StationFile::Save(m_sheet.Model(), path);
}

void CPageFileCfg::OnLoadFile()
{
    bool cancelled = false;
    const QString path = Choose(false, QString(), cancelled);
    if (!cancelled)
        StationFile::Load(m_sheet.Model(), path);
}
