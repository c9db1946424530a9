#pragma once

#include "core/shell/HostIds.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QTimer>

#include <functional>

class CDataBkpDlg;
class QLabel;
class QProgressBar;

// The small window while a backup (mode 0) or a restore (mode 1) of its owner
// runs on a worker: a text and a bar that keeps moving. It cannot be closed by
// the operator; it ends when the worker has finished.
class CDataBkp1Dlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = HostIds::kDlgDataBkp1;
    static constexpr int kTimerInterval = 200;

    explicit CDataBkp1Dlg(CDataBkpDlg* owner);

    int m_nMode = 0;
    int m_nRestoreMode = 0;
    CDataBkpDlg* m_pOwner = nullptr;
    QLabel* m_static;
    QProgressBar* m_progress;

    // When set, the worker starts only once this has called its argument
    // back (the data file is let go); the window shows meanwhile.
    std::function<void(std::function<void()> ready)> holdFirst;

    // After exec: whether the worker succeeded, and why not.
    bool Succeeded() const { return m_ok; }
    const QString& Error() const { return m_error; }
    bool Running() const { return m_watcher.isRunning(); }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog();
    void StartWorker();
    void OnTimer();
    void OnWorkerDone();

    struct Outcome
    {
        bool ok = false;
        QString error;
    };
    QFutureWatcher<Outcome> m_watcher;
    QTimer m_timer;
    bool m_started = false;
    bool m_ok = false;
    QString m_error;
};
