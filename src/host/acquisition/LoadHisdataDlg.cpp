/*
 * Runs the logger-disk history import dialog. The constructor builds the widgets and starts
 * watching the mount table, and both showEvent and mount changes rebuild the drive list. OnImport
 * builds a request from the chosen root and station and hands it to a worker thread. The worker
 * opens its own data connection under a WorkGuard it shares with the dialog and posts progress
 * back through queued calls to OnProgress. OnFinished turns the returned HistoryImportResult into
 * one message. m_roots runs parallel to the drive combo's items, so a combo index picks the root.
 */
#include "host/acquisition/LoadHisdataDlg.h"

#include "core/acquisition/AcquisitionIds.h"
#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"
#include "core/acquisition/loggerdisk/LoggerDiskFormat.h"
#include "core/acquisition/loggerdisk/LoggerDiskReader.h"
#include "core/acquisition/loggerdisk/RemovableVolumes.h"
#include "core/common/CountText.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/registry/StationRecord.h"
#include "core/shell/HostIds.h"
#include "core/registry/StationRegistry.h"
#include "core/storage/DbConnection.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// kDialogId selects this dialog's texts; the other constants are the control ids that Text looks
// up within them.
constexpr int kDialogId = AcquisitionIds::kDlgImportHistory;
constexpr int kImport = 1010;
constexpr int kCount = 1175;
constexpr int kDiskLabel = 2000;
constexpr int kStationLabel = 2001;
constexpr int kCountLabel = 2002;
constexpr int kChooseFolder = 2003;
constexpr int kCancelImport = 2004;

// A text of the string table with its "%s" places filled in order.
QString FillPlaces(QString text, const QStringList& values)
{
    // Each value fills the first "%s" found from the start. Values beyond the places are dropped,
    // and places beyond the values stay as they are. For example, "%s (%s)" with {"USB",
    // "/media/usb"} gives "USB (/media/usb)".
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(u"%s"_s);
        if (at < 0)
            break;
        text.replace(at, 2, value);
    }
    return text;
}

QString Text(int control)
{
    return UiTexts::DialogText(kDialogId, control);
}

} // namespace

CLoadHisdataDlg::CLoadHisdataDlg(const StationRegistry& registry, DbConnectionSettings dataDb, QWidget* parent)
    : QDialog(parent), m_registry(registry), m_dataDb(std::move(dataDb)), m_volumeSource([] { return BlockDevices::RemovableVolumes(BlockDevices::List()); })
{
    setWindowTitle(Text(UiTexts::kCaption));
    m_drives = new QComboBox(this);
    m_drives->setMinimumWidth(320);
    m_drives->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_stations = new QComboBox(this);
    m_import = new COffice2003Button(Text(kImport), this);
    m_import->setMinimumSize(90, 28);
    m_chooseFolder = new QPushButton(Text(kChooseFolder), this);
    m_cancel = new QPushButton(Text(kCancelImport), this);
    m_cancel->setEnabled(false);
    m_progress = new QProgressBar(this);
    // A range of 0 to 1 at value 0 shows an empty bar rather than the busy indicator that a 0 to 0
    // range would give.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_count = new QLabel(Text(kCount), this);
    m_count->setMinimumWidth(80);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(Text(kDiskLabel), this), 0, 0);
    grid->addWidget(m_drives, 0, 1);
    grid->addWidget(m_chooseFolder, 0, 2);
    grid->addWidget(new QLabel(Text(kStationLabel), this), 1, 0);
    grid->addWidget(m_stations, 1, 1, 1, 2);
    grid->addWidget(m_progress, 2, 0, 1, 3);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(Text(kCountLabel), this));
    countRow->addWidget(m_count);
    countRow->addStretch();
    countRow->addWidget(m_import);
    countRow->addWidget(m_cancel);
    grid->addLayout(countRow, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(m_import, &QPushButton::clicked, this, &CLoadHisdataDlg::OnImport);
    connect(m_chooseFolder, &QPushButton::clicked, this, &CLoadHisdataDlg::OnChooseFolder);
    connect(m_cancel, &QPushButton::clicked, this, &CLoadHisdataDlg::OnCancel);
    // The watcher's finished signal is delivered on the GUI thread, where OnFinished reads the
    // result.
    connect(&m_watcher, &QFutureWatcher<HistoryImportResult>::finished, this, &CLoadHisdataDlg::OnFinished);
    WatchMounts();
}

CLoadHisdataDlg::~CLoadHisdataDlg()
{
    // An import under way is cancelled, not waited for: it holds values only,
    // and a wait for a silent server is cut within a moment.
    if (m_work)
        m_work->Cancel();
    // A value of -1 means WatchMounts could not open the mount table, so there is nothing to
    // close.
    if (m_mountsFd >= 0)
        ::close(m_mountsFd);
}

// The kernel marks the mount table as changed when a volume is mounted or
// unmounted; it stays marked until it is read again.
void CLoadHisdataDlg::WatchMounts()
{
    // If the open fails, the list is never refreshed on mount changes, but showEvent still
    // refreshes it on each show.
    m_mountsFd = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    if (m_mountsFd < 0)
        return;
    // The Exception type is used because the kernel reports a mount-table change as an exceptional
    // condition on this file, not as readable data.
    m_mountsNotifier = new QSocketNotifier(m_mountsFd, QSocketNotifier::Exception, this);
    connect(m_mountsNotifier, &QSocketNotifier::activated, this, [this] {
        char buffer[4096];
        ::lseek(m_mountsFd, 0, SEEK_SET);
        while (::read(m_mountsFd, buffer, sizeof buffer) > 0) {
        }
        // A hidden dialog skips the refresh, since showEvent rebuilds the list when the dialog is
        // next shown.
        if (isVisible())
            RefreshDrives();
    });
}

void CLoadHisdataDlg::SetVolumeSource(std::function<QList<RemovableVolume>()> source)
{
    m_volumeSource = std::move(source);
}

void CLoadHisdataDlg::showEvent(QShowEvent* event)
{
    // While an import runs, the count and station list are left alone so the running import's
    // figures and chosen station stay on screen. The drives are refreshed in any case, since
    // mounts may have changed while the dialog was hidden.
    if (!IsImporting()) {
        m_count->clear();
        FillStations();
    }
    RefreshDrives();
    QDialog::showEvent(event);
}

void CLoadHisdataDlg::FillStations()
{
    m_stations->clear();
    const QList<CStationRecord> stations = m_registry.StationSnapshot();
    for (qsizetype i = 0; i < stations.size(); ++i)
        m_stations->addItem(stations[i].FacName, static_cast<int>(i + 1));
    if (m_stations->count() > 0)
        m_stations->setCurrentIndex(0);
}

void CLoadHisdataDlg::RefreshDrives()
{
    m_drives->clear();
    m_roots.clear();
    // With no source set the list is empty, and Import stays disabled unless a folder was chosen.
    const QList<RemovableVolume> volumes = m_volumeSource ? m_volumeSource() : QList<RemovableVolume>{};
    for (const RemovableVolume& volume : volumes) {
        m_roots.append(volume.root);
        m_drives->addItem(FillPlaces(LoadResString(AcquisitionIds::kStrRemovableDisk), {volume.label, volume.root}));
        // Each addition becomes current, so the last entry ends up selected. With two volumes and
        // a folder, m_roots is [first, second, folder] and index 2 is chosen.
        m_drives->setCurrentIndex(m_drives->count() - 1);
    }
    if (!m_folder.isEmpty()) {
        m_roots.append(m_folder);
        m_drives->addItem(LoadResString(AcquisitionIds::kStrFolderItem).arg(m_folder));
        m_drives->setCurrentIndex(m_drives->count() - 1);
    }
    m_import->setEnabled(!m_roots.isEmpty() && !IsImporting());
}

void CLoadHisdataDlg::AddFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    m_folder = folder;
    RefreshDrives();
}

void CLoadHisdataDlg::OnChooseFolder()
{
    AddFolder(QFileDialog::getExistingDirectory(this, LoadResString(AcquisitionIds::kStrChooseDiskFolder), m_folder));
}

void CLoadHisdataDlg::OnImport()
{
    // A second click while the worker runs is ignored, so the watcher is never pointed at a new
    // future while the first still runs.
    if (IsImporting())
        return;
    // An empty station list leaves no current index, so the user is told there is nothing to
    // import.
    if (m_stations->currentIndex() < 0) {
        ShowMessage(LoadResString(AcquisitionIds::kStrNothingToImport), LoadResString(HostIds::kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const int FacIndex = m_stations->currentData().toInt();
    CStationRecord station;
    // Each failed lookup below returns quietly, leaving the buttons as they were.
    if (!m_registry.GetDeviceByIndex(FacIndex, station))
        return;
    const int drive = m_drives->currentIndex();
    if (drive < 0 || drive >= m_roots.size())
        return;

    HistoryImportRequest request;
    request.root = m_roots[drive];
    request.facIndex = FacIndex;
    request.facType = station.FacType;
    const StationScaling* scaling = m_registry.GetStationScaling(FacIndex);
    if (!scaling)
        return;
    // The scaling is copied into the request, so the worker never reads the registry.
    request.scaling = *scaling;

    m_count->clear();
    m_import->setEnabled(false);
    m_cancel->setEnabled(true);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    // A fresh guard for each import carries the session's language and the cancel flag the
    // importer polls. The dialog and the worker each hold a share, so the guard outlives whichever
    // of them ends first.
    m_work = std::make_shared<WorkGuard>(Session::Current().language);
    // Settings and request are captured by value, so the worker touches no member of the dialog.
    const DbConnectionSettings settings = m_dataDb;
    QPointer<CLoadHisdataDlg> self(this);
    m_watcher.setFuture(QtConcurrent::run([settings, request, work = m_work, self]() {
        HistoryImportResult result;
        DbConnection conn;
        // Guarding the connection lets Cancel cut short a wait on this connection's server.
        work->Guard(conn);
        // The connection is opened on the worker thread itself. A failed open ends the import with
        // only dbError set.
        if (!conn.Open(settings, u"history-import", DbKind::Data)) {
            result.dbError = conn.LastError();
            return result;
        }
        HistoryImporter importer(conn);
        return importer.Run(
            request,
            [self](int file, int files, int stored, int slotsRead) {
                // Progress is queued to the GUI thread, and the QPointer check drops updates that
                // arrive after the dialog is gone.
                QMetaObject::invokeMethod(
                    self.get(), [self, file, files, stored, slotsRead] {
                        if (self)
                            self->OnProgress(file, files, stored, slotsRead);
                    },
                    Qt::QueuedConnection);
            },
            &work->CancelFlag());
    }));
}

void CLoadHisdataDlg::OnCancel()
{
    if (m_work)
        m_work->Cancel();
    // Cancel only asks the worker to stop; Import stays disabled until OnFinished, once the worker
    // has returned.
    m_cancel->setEnabled(false);
}

void CLoadHisdataDlg::OnProgress(int file, int files, int stored, int slotsRead)
{
    // qMax keeps the range from becoming 0 to 0, which would show as a busy indicator. With 3
    // files and file 2, the bar stands at two thirds.
    m_progress->setRange(0, qMax(files, 1));
    m_progress->setValue(file);
    ShowCount(stored, slotsRead);
}

// The count is shown from the first record read on; a disk without records
// leaves it empty, which tells "nothing there" apart from "nothing stored".
void CLoadHisdataDlg::ShowCount(int stored, int slotsRead)
{
    if (slotsRead > 0)
        m_count->setText(QString::number(stored));
    else
        m_count->clear();
}

void CLoadHisdataDlg::OnFinished()
{
    m_result = m_watcher.result();
    m_cancel->setEnabled(false);
    ShowCount(m_result.stored, m_result.slotsRead);
    // The bar is filled only when the index was read; otherwise it keeps its last value.
    if (m_result.indexRead)
        m_progress->setValue(m_progress->maximum());
    // Import is enabled by the roots alone, because the watcher no longer runs.
    m_import->setEnabled(!m_roots.isEmpty());

    const QString caption = LoadResString(HostIds::kStrPrompt);
    QStringList lines;
    // The first matching case gives the message: a disk without records, a database failure before
    // the index with no file in use, a read error before the index, an unread index, and otherwise
    // a summary of the import.
    if (!m_result.supported) {
        lines << LoadResString(AcquisitionIds::kStrNoDiskRecords);
    } else if (!m_result.dbError.isEmpty() && !m_result.indexRead && m_result.filesInUse == 0) {
        lines << LoadResString(AcquisitionIds::kStrImportFailed).arg(m_result.dbError);
    } else if (!m_result.indexRead && !m_result.readError.isEmpty()) {
        lines << ChooseCountForms(LoadResString(AcquisitionIds::kStrImportReadError), {0, m_result.stored})
                     .arg(m_result.readError)
                     .arg(m_result.stored);
    } else if (!m_result.indexRead) {
        // The index file is opened again only to get the system's error text for it.
        const int drive = m_drives->currentIndex();
        QFile index(LoggerDisk::FindDiskFile(drive >= 0 && drive < m_roots.size() ? m_roots[drive] : QString(),
                                             LoggerDisk::IndexFileName()));
        index.open(QIODevice::ReadOnly);
        lines << FillPlaces(LoadResString(AcquisitionIds::kStrFileOpenError), {LoggerDisk::IndexFileName() + u": "_s + index.errorString()});
    } else {
        // Once the index was read, several lines can stack: a clamped count, unopened files, a
        // database error, unsettled rows, and then one closing line.
        if (m_result.countClamped)
            lines << LoadResString(AcquisitionIds::kStrTooManyFiles);
        if (!m_result.missingFiles.isEmpty())
            lines << LoadResString(AcquisitionIds::kStrFilesNotOpened).arg(m_result.missingFiles.join(u", "_s));
        if (!m_result.dbError.isEmpty())
            lines << LoadResString(AcquisitionIds::kStrImportFailed).arg(m_result.dbError);
        if (m_result.unsettled > 0)
            lines << ::CountText(LoadResString(AcquisitionIds::kStrImportUnsettled), m_result.unsettled);
        // A read error replaces the closing line, and ChooseCountForms picks the wording by the
        // stored count.
        if (!m_result.readError.isEmpty())
            lines << ChooseCountForms(LoadResString(AcquisitionIds::kStrImportReadError), {0, m_result.stored})
                     .arg(m_result.readError)
                     .arg(m_result.stored);
        else
            lines << (m_result.cancelled
                          ? ::CountText(LoadResString(AcquisitionIds::kStrImportCancelled), m_result.stored)
                          : ChooseCountForms(LoadResString(AcquisitionIds::kStrImportFinished), {m_result.stored})
                                .arg(m_result.stored)
                                .arg(m_result.duplicates)
                                .arg(m_result.invalid));
    }
    // The signal goes out before the modal message, so listeners update while the message is still
    // open.
    emit importFinished();
    // Only a read error gives the error icon; a database error alone is shown with the information
    // icon.
    const unsigned icon = m_result.readError.isEmpty() ? MB_ICONINFORMATION : MB_ICONERROR;
    ShowMessage(lines.join(u"\n"_s), caption, MB_OK | icon);
}
