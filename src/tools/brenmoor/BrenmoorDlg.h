#pragma once

#include "core/acquisition/loggerdisk/LoggerDiskWriter.h"
#include "core/acquisition/loggerdisk/RemovableVolumes.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QList>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

class QTimer;
class VolumeFormatter;

// The format tool's main dialog: lists the removable volumes, formats the
// chosen one as FAT after a confirmation and creates the logger-disk files in
// its root on a worker, with progress.
class CBrenmoorDlg : public QDialog
{
    Q_OBJECT

public:
    using DeviceSource = std::function<QList<BlockDevice>()>;
    using FileCreator = std::function<LoggerDisk::CreateResult(const QString& root, const std::function<void(int)>&)>;

    // devices lists the block devices (lsblk by default); formatter is not owned.
    CBrenmoorDlg(DeviceSource devices, VolumeFormatter& formatter, QWidget* parent = nullptr);
    ~CBrenmoorDlg() override;

    void RefreshDrives();
    void OnFormatDisk();
    void OnCreateFiles();
    // Runs on a pooled thread; started by OnCreateFiles.
    LoggerDisk::CreateResult CreateSystemFilesThread(const QString& root);

    // Tests: replace the file creation, the mount table and its poll interval.
    void SetFileCreator(FileCreator creator) { m_creator = std::move(creator); }
    void SetMountTableSource(std::function<QByteArray()> source);
    void SetDevicePollInterval(int ms);
    bool IsBusy() const { return m_busy; }

    // The dialog's context menu with the About entry (owned by the dialog).
    QMenu* CreateContextMenu();

    QComboBox* DriveList() const { return m_list; }
    QStringList Roots() const { return m_roots; }
    QProgressBar* Progress() const { return m_progress; }
    QLabel* ProgressText() const { return m_progressText; }
    QPushButton* FormatButton() const { return m_format; }
    QPushButton* CreateButton() const { return m_create; }
    QPushButton* AboutButton() const { return m_about; }

signals:
    // A worker finished (files created or formatted, well or not).
    void workFinished();

public slots:
    void reject() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The volume of the current selection, after the checks of both buttons;
    // nullptr when a message was shown.
    const RemovableVolume* SelectedVolume();
    void SetProgress(int files);
    void OnFilesCreated(const LoggerDisk::CreateResult& result);
    void OnDeviceChange();
    void OnChosen(int item);
    void SetBusy(bool busy);
    void ShowAbout();

    DeviceSource m_devices;
    VolumeFormatter& m_formatter;
    FileCreator m_creator;
    QList<RemovableVolume> m_volumes;
    QStringList m_roots;
    QComboBox* m_list = nullptr;
    QPushButton* m_format = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_about = nullptr;
    // The volume the operator has in the list: kept by device and medium across
    // every refresh, so no refresh can move a format or a file creation onto
    // another stick. Empty when that volume is gone.
    RemovableVolume m_chosen;
    bool m_hasChoice = false;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QTimer* m_devicePoll = nullptr;
    std::function<QByteArray()> m_mountSource;
    QByteArray m_mountTable;
    // A format or a file creation runs off the GUI thread, one at a time; the
    // dialog stays busy until its result was shown.
    QFutureWatcher<QString> m_formatRun;
    QFutureWatcher<LoggerDisk::CreateResult> m_createRun;
    bool m_busy = false;
};
