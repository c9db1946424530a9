/*
 * Lists the backups of the program folder and runs backup, restore and delete on them. Each
 * command first checks Permitted, which allows only the superuser. Backup asks for a name with
 * CBkpNameDlg, and restore asks for the mode with CDataRcyDlg. Both then go through RunWorker,
 * which runs a modal CDataBkp1Dlg whose worker does the work. For an overwrite restore of a SQLite
 * data file, the hold set by SetDataHold makes the worker wait for the file to close, and release
 * runs afterwards. Restore and Delete are enabled only after a click on a list item.
 */
#include "host/registry/DataBkpDlg.h"

#include "host/registry/BkpNameDlg.h"
#include "host/registry/DataBkp1Dlg.h"
#include "host/registry/DataRcyDlg.h"

#include "ui/Office2003Button.h"
#include "ui/ScreenFit.h"
#include "ui/UiTexts.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/shell/ShellGlobals.h"
#include "core/storage/backup/BackupFiles.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace HostIds;

namespace {

constexpr int kList = 1007;
constexpr int kBackup = 1177;
constexpr int kRestore = 1178;
constexpr int kDelete = 1126;
constexpr int kListLabel = 2000;

QString Prompt()
{
    return LoadResString(kStrPrompt);
}

QString WithText(unsigned id, const QString& text)
{
    // QString::replace changes every "%s" in the resource string, so a text with two markers gets
    // the name twice.
    return LoadResString(id).replace(u"%s"_s, text);
}

} // namespace

CDataBkpDlg::CDataBkpDlg(const ProgramFolder& folder, DatabaseBackup::Sources sources,
                         std::function<void()> reloadStations, QWidget* parent)
    : QDialog(parent), m_folder(folder), m_sources(std::move(sources)), m_reloadStations(std::move(reloadStations))
{
    const auto text = [](int control) { return UiTexts::DialogText(kDialogId, control); };
    setWindowTitle(text(UiTexts::kCaption));
    m_list = new QTreeWidget;
    m_list->setObjectName(u"list%1"_s.arg(kList));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({LoadResString(kStrBkpFileName), LoadResString(kStrBkpTime)});
    // The filter watches the viewport for resizes (column widths) and mouse releases (button
    // enabling).
    m_list->viewport()->installEventFilter(this);
    m_btnBackup = new COffice2003Button(text(kBackup));
    m_btnRestore = new COffice2003Button(text(kRestore));
    m_btnDelete = new COffice2003Button(text(kDelete));
    m_btnExit = new COffice2003Button(text(UiTexts::kCancel));
    for (COffice2003Button* b : {m_btnBackup, m_btnRestore, m_btnDelete, m_btnExit})
        b->setMinimumSize(96, 26);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(text(kListLabel)));
    auto* row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_btnBackup);
    buttons->addWidget(m_btnRestore);
    buttons->addWidget(m_btnDelete);
    buttons->addStretch();
    buttons->addWidget(m_btnExit);
    row->addLayout(buttons);
    layout->addLayout(row);
    ScreenFit::SizeWindow(this, QSize(520, 320));

    connect(m_btnBackup, &QPushButton::clicked, this, &CDataBkpDlg::OnBackup);
    connect(m_btnRestore, &QPushButton::clicked, this, &CDataBkpDlg::OnRestore);
    connect(m_btnDelete, &QPushButton::clicked, this, &CDataBkpDlg::OnDelete);
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // This runs last because FillList disables buttons that must already exist.
    FillList();
}

void CDataBkpDlg::FillList()
{
    m_list->clear();
    for (const BackupFiles::Entry& entry : BackupFiles::List(m_folder))
        new QTreeWidgetItem(m_list, {entry.name, BackupFiles::TimeText(entry.modified)});
    m_list->header()->setStretchLastSection(true);
    // A fresh list has no selection, so the commands that need one start disabled.
    m_btnRestore->setEnabled(false);
    m_btnDelete->setEnabled(false);
}

bool CDataBkpDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Two halves: the name, and the time.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        m_list->setColumnWidth(0, qMax(60, m_list->viewport()->width() / 2 - 10));
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool onItem = m_list->indexAt(mouse->position().toPoint()).isValid();
        // A click on empty space drops the selection, so Restore and Delete cannot act on an item
        // that is no longer highlighted.
        if (!onItem)
            m_list->clearSelection();
        OnClickList(onItem);
    }
    // Returning the base result lets the list still handle the event.
    return QDialog::eventFilter(watched, event);
}

void CDataBkpDlg::OnClickList(bool onItem)
{
    m_btnRestore->setEnabled(onItem);
    m_btnDelete->setEnabled(onItem);
}

bool CDataBkpDlg::Permitted() const
{
    if (Session::Current().Superuser())
        return true;
    ShowMessage(LoadResString(kStrNeedSuperuser), Prompt(), MB_OK | MB_ICONINFORMATION);
    return false;
}

void CDataBkpDlg::OnBackup()
{
    if (!Permitted())
        return;
    CBkpNameDlg name(this);
    if (name.exec() != QDialog::Accepted)
        return;
    // Backup checks permission again because it is public and can be called without OnBackup.
    Backup(name.m_strName);
}

bool CDataBkpDlg::Backup(const QString& name)
{
    if (!Permitted())
        return false;
    if (!BackupFiles::IsValidName(name)) {
        ShowMessage(WithText(kStrBkpBadName, name), Prompt(), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    m_strBkpName = name;
    m_strBkpPath = BackupFiles::FilePath(m_folder, name);
    // An existing file with the same name is refused rather than overwritten.
    if (QFileInfo::exists(m_strBkpPath)) {
        ShowMessage(WithText(kStrBkpExists, name), Prompt(), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (!RunWorker(0, 0))
        return false;
    // Listed once the file is there.
    new QTreeWidgetItem(m_list, {name, BackupFiles::TimeText(QDateTime::currentDateTime())});
    // The list item is added directly instead of re-reading the folder, so its time is the current
    // time, not the file's.
    ShowMessage(LoadResString(kStrBackupDone), Prompt(), MB_OK);
    return true;
}

void CDataBkpDlg::SetDataHold(DataHold hold, std::function<void()> release)
{
    m_holdData = std::move(hold);
    m_releaseData = std::move(release);
}

void CDataBkpDlg::OnRestore()
{
    if (!Permitted())
        return;
    // Both a current item and a non-empty selection are required; a click on empty space leaves
    // neither.
    if (!m_list->currentItem() || m_list->selectedItems().isEmpty()) {
        ShowMessage(LoadResString(kStrSelectOne), QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    CDataRcyDlg mode(this);
    if (mode.exec() != QDialog::Accepted)
        return;
    Restore(mode.m_nMode);
}

bool CDataBkpDlg::Restore(int mode)
{
    if (!Permitted())
        return false;
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return false;
    m_strBkpName = selected.first()->text(0);
    m_strBkpPath = BackupFiles::FilePath(m_folder, m_strBkpName);
    // Only an overwrite of a SQLite data file replaces a file the owner may hold open. Any other
    // restore passes an empty hold, so the worker starts at once.
    const bool replacesFile = mode == DatabaseBackup::Overwrite && m_sources.data.engine == DbEngine::Sqlite;
    const bool ok = RunWorker(1, mode, replacesFile ? m_holdData : DataHold());
    // Release runs after a failed restore too, so the owner always reopens the file it closed.
    if (replacesFile && m_releaseData)
        m_releaseData();
    // Whatever a failed restore left is what there was: nothing to reload then.
    if (ok && m_reloadStations)
        m_reloadStations();
    if (ok)
        ShowMessage(LoadResString(kStrRestoreDone), Prompt(), MB_OK);
    return ok;
}

bool CDataBkpDlg::RunWorker(int mode, int restoreMode, const DataHold& hold)
{
    CDataBkp1Dlg progress(this);
    progress.m_nMode = mode;
    progress.m_nRestoreMode = restoreMode;
    progress.holdFirst = hold;
    // exec returns only after the progress window accepts, which happens when its worker finishes.
    progress.exec();
    if (!progress.Succeeded())
        ShowMessage(WithText(mode == 0 ? kStrBackupFailed : kStrRestoreFailed, progress.Error()), Prompt(),
                    MB_OK | MB_ICONERROR);
    return progress.Succeeded();
}

void CDataBkpDlg::OnDelete()
{
    if (!Permitted())
        return;
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        ShowMessage(LoadResString(kStrSelectDelete), Prompt(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (ShowMessage(LoadResString(kStrConfirmDelete), Prompt(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The file is removed first, then the item is deleted, which also takes it out of the tree.
    // The buttons are then disabled because nothing is selected.
    BackupFiles::Remove(m_folder, selected.first()->text(0));
    delete selected.first();
    OnClickList(false);
}
