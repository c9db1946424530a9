#pragma once

#include "core/common/ProgramFolder.h"
#include "core/shell/HostIds.h"
#include "core/storage/backup/DatabaseBackup.h"

#include <QDialog>

#include <functional>

class COffice2003Button;
class QTreeWidget;

// The backups of the program folder: made under a name, restored (added to or
// in place of the present data) and deleted. Every command needs the
// superuser. After a restore the owner's reload runs, so that the stations
// come from the restored database.
class CDataBkpDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = HostIds::kDlgDataBkp;

    // The backups are those of the folder's Backup folder.
    CDataBkpDlg(const ProgramFolder& folder, DatabaseBackup::Sources sources, std::function<void()> reloadStations,
                QWidget* parent = nullptr);

    const ProgramFolder& Folder() const { return m_folder; }
    const DatabaseBackup::Sources& BackupSources() const { return m_sources; }

    // Around a restore that replaces a SQLite data file: hold has the owner
    // close whatever it keeps open on it (acquisition goes on, keeping its
    // readings) and call `closed` once it is closed, and only then does the
    // restore begin; release opens it again on the file then in place.
    using DataHold = std::function<void(std::function<void()> closed)>;
    void SetDataHold(DataHold hold, std::function<void()> release);

    QTreeWidget* m_list;
    QString m_strBkpPath;
    QString m_strBkpName;
    COffice2003Button* m_btnBackup;
    COffice2003Button* m_btnRestore;
    COffice2003Button* m_btnDelete;
    COffice2003Button* m_btnExit;

    void OnBackup();
    void OnRestore();
    void OnDelete();
    // A click in the list: on an item (true) or on empty space.
    void OnClickList(bool onItem);

    // The steps after the operator's answers: a backup under the name, a
    // restore of the selected backup in the mode (0 add, 1 overwrite).
    bool Backup(const QString& name);
    bool Restore(int mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillList();
    bool Permitted() const;
    // Runs the progress window for the mode, its worker after `hold` (when
    // given) reported the data file closed; true when the worker succeeded.
    bool RunWorker(int mode, int restoreMode, const DataHold& hold = {});

    const ProgramFolder m_folder;
    DatabaseBackup::Sources m_sources;
    std::function<void()> m_reloadStations;
    DataHold m_holdData;
    std::function<void()> m_releaseData;
};
