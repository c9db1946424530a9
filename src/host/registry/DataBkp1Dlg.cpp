#include "host/registry/DataBkp1Dlg.h"

#include "host/registry/DataBkpDlg.h"

#include "core/common/ResStrings.h"
#include "core/storage/backup/DatabaseBackup.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace HostIds;

namespace {

constexpr int kProgressText = 1193;

// One step counter for every progress window of the run.
int g_progressStep = 0;

} // namespace

CDataBkp1Dlg::CDataBkp1Dlg(CDataBkpDlg* owner) : QDialog(owner), m_pOwner(owner)
{
    // The box has no title of its own: it carries the program's name.
    setWindowTitle(LoadResString(HostIds::kStrTitle));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    m_static = new QLabel;
    m_static->setObjectName(QStringLiteral("static%1").arg(kProgressText));
    m_progress = new QProgressBar;
    m_progress->setRange(1, 50);
    m_progress->setValue(1);
    m_progress->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_static);
    layout->addWidget(m_progress);
    setMinimumWidth(360);
    connect(&m_timer, &QTimer::timeout, this, &CDataBkp1Dlg::OnTimer);
    connect(&m_watcher, &QFutureWatcher<Outcome>::finished, this, &CDataBkp1Dlg::OnWorkerDone);
}

void CDataBkp1Dlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_started) {
        m_started = true;
        OnInitDialog();
    }
}

void CDataBkp1Dlg::OnInitDialog()
{
    if (!m_pOwner) {
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
        return;
    }
    m_static->setText(LoadResString(m_nMode == 0 ? kStrBackingUp : kStrRestoring));
    m_progress->setValue(1);
    m_timer.start(kTimerInterval);
    if (!holdFirst) {
        StartWorker();
        return;
    }
    // The window cannot be closed while the timer runs, and goes with its owner.
    holdFirst([self = QPointer<CDataBkp1Dlg>(this)] {
        if (self)
            self->StartWorker();
    });
}

void CDataBkp1Dlg::StartWorker()
{
    // The worker gets values only: the name, the databases and the mode.
    const QString name = m_pOwner->m_strBkpName;
    const DatabaseBackup::Sources sources = m_pOwner->BackupSources();
    const ProgramFolder folder = m_pOwner->Folder();
    const int mode = m_nMode;
    const int restoreMode = m_nRestoreMode;
    m_watcher.setFuture(QtConcurrent::run([folder, name, sources, mode, restoreMode] {
        Outcome out;
        out.ok = mode == 0 ? DatabaseBackup::BackupThread(folder, name, sources, &out.error)
                           : DatabaseBackup::RestoreThread(folder, name, restoreMode, sources, &out.error);
        return out;
    }));
}

void CDataBkp1Dlg::OnTimer()
{
    g_progressStep = (g_progressStep + 1) % 50;
    m_progress->setValue(g_progressStep);
}

void CDataBkp1Dlg::OnWorkerDone()
{
    m_timer.stop();
    const Outcome out = m_watcher.result();
    m_ok = out.ok;
    m_error = out.error;
    accept();
}

void CDataBkp1Dlg::reject()
{
    // Esc and the close request wait for the worker.
    if (!Running() && !m_timer.isActive())
        QDialog::reject();
}

void CDataBkp1Dlg::closeEvent(QCloseEvent* event)
{
    if (Running())
        event->ignore();
    else
        QDialog::closeEvent(event);
}
