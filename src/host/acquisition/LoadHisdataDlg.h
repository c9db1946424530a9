#pragma once

#include "core/acquisition/import/HistoryImport.h"
#include "core/storage/DbConnectionSettings.h"
#include "core/storage/WorkGuard.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class COffice2003Button;
class StationRegistry;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSocketNotifier;
struct RemovableVolume;

// Imports a logger disk into a station's history: the removable volumes that
// are mounted (refreshed when the mounts change) or any folder holding a disk
// copy, the station to import into, and the import itself on a worker with a
// connection of its own, a progress bar and Cancel; acquisition goes on
// meanwhile. Closing only hides it. GUI thread only.
class CLoadHisdataDlg : public QDialog
{
    Q_OBJECT

public:
    // Imports into the data database `dataDb` for the stations of `registry`.
    CLoadHisdataDlg(const StationRegistry& registry, DbConnectionSettings dataDb, QWidget* parent = nullptr);
    ~CLoadHisdataDlg() override;

    // Rebuilds the volume list (the chosen folder stays at its end) and enables
    // Import when there is a disk to read and no import running.
    void RefreshDrives();
    // The volumes to list; by default the system's (lsblk). Tests give their own.
    void SetVolumeSource(std::function<QList<RemovableVolume>()> source);
    // Adds a folder as a disk and selects it.
    void AddFolder(const QString& folder);
    void OnChooseFolder();
    void OnImport();
    void OnCancel();

    bool IsImporting() const { return m_watcher.isRunning(); }
    // The last import's result, once finished.
    const HistoryImportResult& LastResult() const { return m_result; }
    QStringList DriveRoots() const { return m_roots; }

    QComboBox* DriveCombo() const { return m_drives; }
    QComboBox* StationCombo() const { return m_stations; }
    COffice2003Button* ImportButton() const { return m_import; }
    QPushButton* CancelButton() const { return m_cancel; }
    QProgressBar* Progress() const { return m_progress; }
    QLabel* CountText() const { return m_count; }

signals:
    void importFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillStations();
    void OnProgress(int file, int files, int stored, int slotsRead);
    void ShowCount(int stored, int slotsRead);
    void OnFinished();
    void WatchMounts();

    const StationRegistry& m_registry;
    const DbConnectionSettings m_dataDb;
    std::function<QList<RemovableVolume>()> m_volumeSource;
    QStringList m_roots;
    QString m_folder; // a chosen folder, kept at the end of the list
    QComboBox* m_drives = nullptr;
    QComboBox* m_stations = nullptr;
    COffice2003Button* m_import = nullptr;
    QPushButton* m_chooseFolder = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_count = nullptr;
    int m_mountsFd = -1;
    QSocketNotifier* m_mountsNotifier = nullptr;
    // The import under way: its cancel, and the watch that bounds its
    // server's answers; shared with the worker, which the window never waits for.
    std::shared_ptr<WorkGuard> m_work;
    QFutureWatcher<HistoryImportResult> m_watcher;
    HistoryImportResult m_result;
};
