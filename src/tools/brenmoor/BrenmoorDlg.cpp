/*
 * Lists the removable volumes from the device source and runs either a format through the
 * VolumeFormatter or the logger-disk file creation on a QtConcurrent pool thread. A QFutureWatcher
 * brings each result back to the GUI thread. The list is rebuilt whenever the polled mount table
 * text changes. m_chosen and m_hasChoice carry the operator's stick across those rebuilds, matched
 * by identity rather than by list position. m_busy and SetBusy allow one run at a time and refuse
 * Escape and closing until the outcome message has been shown. workFinished is emitted after every
 * outcome.
 */
#include "tools/brenmoor/BrenmoorDlg.h"

#include "tools/brenmoor/AboutDlg.h"
#include "tools/brenmoor/BrenmoorTexts.h"
#include "tools/brenmoor/VolumeFormatter.h"

#include "core/acquisition/loggerdisk/LoggerDiskReader.h"
#include "core/common/MessageBox.h"
#include "ui/UiTexts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;
using namespace BrenmoorTexts;

namespace {

// Gives the message for a refused verdict; Allowed gives an empty text because it is not a reason
// for refusal.
QString ReasonText(FormatVerdict verdict)
{
    switch (verdict) {
    case FormatVerdict::NotFound: return Text(IDS_REASON_GONE);
    case FormatVerdict::NotAVolume: return Text(IDS_REASON_NOT_VOLUME);
    case FormatVerdict::NotRemovable: return Text(IDS_REASON_NOT_REMOVABLE);
    case FormatVerdict::SystemDisk: return Text(IDS_REASON_SYSTEM);
    case FormatVerdict::ReadOnly: return Text(IDS_REASON_READ_ONLY);
    case FormatVerdict::Allowed: break;
    }
    return {};
}

// Shows the IDS_NONE text in place of an empty model or label in the format details.
QString OrNone(const QString& text)
{
    return text.isEmpty() ? Text(IDS_NONE) : text;
}

// Reads the whole table each call; a file that cannot be opened gives an empty array, which
// compares equal to an earlier empty read, so it causes no refresh.
QByteArray ReadMountTable()
{
    QFile f(u"/proc/self/mountinfo"_s);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// m_creator starts as LoggerDisk::CreateSystemFiles and SetFileCreator can replace it; the
// formatter is held by reference, so it must outlive the dialog.
CBrenmoorDlg::CBrenmoorDlg(DeviceSource devices, VolumeFormatter& formatter, QWidget* parent)
    : QDialog(parent)
    , m_devices(std::move(devices))
    , m_formatter(formatter)
    , m_creator(&LoggerDisk::CreateSystemFiles)
{
    setWindowTitle(Dialog(kMainDialog, UiTexts::kCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Dialog(kMainDialog, kDeviceLabel), this));
    m_list = new QComboBox(this);
    m_list->setMinimumWidth(360);
    m_list->setMaxVisibleItems(16);
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    m_format = new QPushButton(Dialog(kMainDialog, kFormatDisk), this);
    m_create = new QPushButton(Dialog(kMainDialog, kCreateFiles), this);
    m_about = new QPushButton(Dialog(kMainDialog, kAbout), this);
    buttons->addWidget(m_format);
    buttons->addWidget(m_create);
    buttons->addStretch();
    buttons->addWidget(m_about);
    layout->addLayout(buttons);
    m_progress = new QProgressBar(this);
    m_progress->setRange(1, 100);
    m_progress->setValue(1);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);
    m_progressText = new QLabel(Dialog(kMainDialog, kProgressText), this);
    layout->addWidget(m_progressText);

    connect(m_format, &QPushButton::clicked, this, &CBrenmoorDlg::OnFormatDisk);
    connect(m_create, &QPushButton::clicked, this, &CBrenmoorDlg::OnCreateFiles);
    connect(m_about, &QPushButton::clicked, this, &CBrenmoorDlg::ShowAbout);
    // OnChosen records a choice only when the operator changes the list, because RefreshDrives
    // blocks this signal while it rebuilds.
    connect(m_list, &QComboBox::currentIndexChanged, this, &CBrenmoorDlg::OnChosen);

    // Volumes come and go with the mount table: a stick plugged in is mounted
    // by the desktop, one pulled out is unmounted.
    m_mountSource = &ReadMountTable;
    // This is the baseline, so the first timer tick refreshes only if the table has actually
    // changed since construction.
    m_mountTable = m_mountSource();
    m_devicePoll = new QTimer(this);
    // Polls every 1.5 s by default; SetDevicePollInterval changes the interval.
    m_devicePoll->setInterval(1500);
    connect(m_devicePoll, &QTimer::timeout, this, &CBrenmoorDlg::OnDeviceChange);
    m_devicePoll->start();

    RefreshDrives();
}

CBrenmoorDlg::~CBrenmoorDlg()
{
    // The worker lambdas use this dialog (m_formatter, m_creator, queued progress calls), so
    // destruction waits until both runs are done.
    m_formatRun.waitForFinished();
    m_createRun.waitForFinished();
}

void CBrenmoorDlg::SetDevicePollInterval(int ms)
{
    m_devicePoll->setInterval(ms);
}

void CBrenmoorDlg::SetMountTableSource(std::function<QByteArray()> source)
{
    m_mountSource = std::move(source);
    // The new source is read at once so the baseline comes from it; otherwise the first poll would
    // compare against the old source's text and refresh.
    m_mountTable = m_mountSource();
}

void CBrenmoorDlg::OnDeviceChange()
{
    // Any byte of difference, even an unrelated mount, leads to a full re-list.
    QByteArray table = m_mountSource();
    if (table == m_mountTable)
        return;
    m_mountTable = std::move(table);
    RefreshDrives();
}

namespace {

// The same stick in the same slot: a format changes its label and file system,
// never these.
bool SameStick(const RemovableVolume& a, const RemovableVolume& b)
{
    // Label and root are left out because a format or remount changes them, while the stick stays
    // the same.
    return a.device == b.device && a.size == b.size && a.model == b.model && a.serial == b.serial;
}

} // namespace

void CBrenmoorDlg::RefreshDrives()
{
    // This must be taken before the rebuild, which sets m_hasChoice itself.
    const bool first = !m_hasChoice;
    const QSignalBlocker quiet(m_list); // a refresh is no choice of the operator's
    m_list->clear();
    m_roots.clear();
    // Each combo item stores its index into m_volumes, and m_roots is kept parallel, so one index
    // selects both the volume and its root.
    m_volumes = BlockDevices::RemovableVolumes(m_devices());
    int keep = -1;
    for (int i = 0; i < m_volumes.size(); ++i) {
        const RemovableVolume& v = m_volumes[i];
        m_roots.append(v.root);
        m_list->addItem(Text(IDS_DRIVE_ITEM).arg(v.label, v.root), i);
        // For example, if the chosen stick was at index 2 and another stick now sorts before it,
        // SameStick finds it at index 3 and keeps it selected.
        if (m_hasChoice && SameStick(v, m_chosen))
            keep = i;
    }
    // With no choice yet the last volume is offered, as the list has always
    // done; a choice whose stick has gone leaves the list without one.
    if (first && !m_volumes.isEmpty())
        keep = static_cast<int>(m_volumes.size()) - 1;
    // keep = -1 leaves no selection. m_chosen and m_hasChoice then stay as they were, so the stick
    // is selected again if it comes back with the same device, size, model and serial.
    m_list->setCurrentIndex(keep);
    if (keep >= 0) {
        m_chosen = m_volumes[keep];
        m_hasChoice = true;
    }
}

void CBrenmoorDlg::OnChosen(int item)
{
    // The item's stored data, not its position, is the index into m_volumes.
    const int index = item < 0 ? -1 : m_list->itemData(item).toInt();
    // An index that is out of range leaves the earlier choice unchanged.
    if (index < 0 || index >= m_volumes.size())
        return;
    m_chosen = m_volumes[index];
    m_hasChoice = true;
}

const RemovableVolume* CBrenmoorDlg::SelectedVolume()
{
    const int item = m_list->currentIndex();
    const int index = item < 0 ? -1 : m_list->itemData(item).toInt();
    // Both parallel lists are bounds-checked. The message says there is no disk at all when
    // m_volumes is empty, and asks for a choice otherwise.
    if (index < 0 || index >= m_roots.size() || index >= m_volumes.size()) {
        ShowMessage(Text(m_volumes.isEmpty() ? IDS_NO_DISK : IDS_CHOOSE_DISK), Text(IDS_PROMPT),
                    MB_OK | MB_ICONINFORMATION);
        return nullptr;
    }
    // A root that does not start with '/', an empty one included, is refused before either action
    // uses it.
    if (!m_roots[index].startsWith(u'/')) {
        ShowMessage(Text(IDS_ERROR), Text(IDS_PROMPT), MB_OK | MB_ICONINFORMATION);
        return nullptr;
    }
    return &m_volumes[index];
}

void CBrenmoorDlg::OnFormatDisk()
{
    if (m_busy) {
        ShowMessage(Text(IDS_BUSY), Text(IDS_PROMPT), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const RemovableVolume* chosen = SelectedVolume();
    if (!chosen)
        return;
    // The volume is copied because the modal questions below run the event loop; a poll there can
    // rebuild m_volumes and leave `chosen` dangling.
    const RemovableVolume volume = *chosen;
    // The verdict comes from a fresh device listing, not from the snapshot the list was built
    // from.
    const QList<BlockDevice> devices = m_devices();
    const FormatVerdict verdict = BlockDevices::CheckFormatTarget(devices, volume.device);
    const BlockDevice* target = BlockDevices::Find(devices, volume.device);
    if (verdict != FormatVerdict::Allowed || !target) {
        ShowMessage(Text(IDS_CANNOT_FORMAT).arg(ReasonText(verdict)), Text(IDS_PROMPT), MB_OK | MB_ICONWARNING);
        return;
    }
    // This copy is the identity the operator confirms; it is compared after the answer.
    const BlockDevice confirmed = *target;
    // With SI units and one decimal, 16000000000 bytes shows as "16.0 GB".
    const QString size = QLocale::c().formattedDataSize(confirmed.size, 1, QLocale::DataSizeSIFormat);
    const QString question = Text(IDS_FORMAT_QUESTION).arg(volume.root) + u"\n\n"_s
        + Text(IDS_FORMAT_DETAILS).arg(confirmed.path, size, OrNone(confirmed.model), OrNone(confirmed.label));
    // MB_DEFBUTTON2 makes Cancel the default, so Enter alone never erases the disk.
    if (ShowMessage(question, Text(IDS_PROMPT), MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return;

    // The answer may have taken a while: the stick in the slot must still be
    // the one the person agreed to erase.
    const QList<BlockDevice> now = m_devices();
    const BlockDevice* again = BlockDevices::Find(now, confirmed.path);
    // The device must have the same path and identity, and must still be allowed, after a possibly
    // long wait for the answer.
    if (!again || !BlockDevices::SameIdentity(confirmed, *again)
        || BlockDevices::CheckFormatTarget(now, confirmed.path) != FormatVerdict::Allowed) {
        ShowMessage(Text(IDS_DEVICE_CHANGED), Text(IDS_PROMPT), MB_OK | MB_ICONWARNING);
        RefreshDrives();
        return;
    }

    SetBusy(true);
    // The idle text is saved so the finished handler can restore it after "formatting".
    const QString progressText = m_progressText->text();
    m_progressText->setText(Text(IDS_FORMATTING));
    m_busy = true;
    // Old connections are dropped first; without this, each earlier run's handler would fire
    // again, once per format started.
    m_formatRun.disconnect(this);
    connect(&m_formatRun, &QFutureWatcherBase::finished, this, [this, progressText] {
        m_busy = false;
        SetBusy(false);
        m_progressText->setText(progressText);
        const QString error = m_formatRun.result();
        if (error.isEmpty()) {
            ShowMessage(Text(IDS_FORMAT_DONE), Text(IDS_PROMPT), MB_OK | MB_ICONINFORMATION);
            // The new file system has a new label (and maybe a new mount point).
            RefreshDrives();
        } else {
            ShowMessage(Text(IDS_FORMAT_FAILED).arg(error), Text(IDS_PROMPT), MB_OK | MB_ICONERROR);
        }
        emit workFinished();
    });
    // The worker formats `again`, the freshest description of the confirmed device.
    m_formatRun.setFuture(QtConcurrent::run([this, target = *again] { return m_formatter.Format(target); }));
}

void CBrenmoorDlg::OnCreateFiles()
{
    // One creation at a time: the buttons are off during a run, and a press
    // that still gets through is refused.
    if (m_busy) {
        ShowMessage(Text(IDS_BUSY), Text(IDS_PROMPT), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const RemovableVolume* volume = SelectedVolume();
    if (!volume)
        return;
    const QString root = volume->root;
    QString unreadable;
    // When `unreadable` is filled, the warning names it instead of the plain records warning;
    // cancelling leaves the disk untouched.
    if (LoggerDisk::HoldsRecords(root, &unreadable)) {
        const QString question = unreadable.isEmpty() ? Text(IDS_HOLDS_RECORDS)
                                                      : Text(IDS_HOLDS_UNREADABLE).arg(unreadable);
        if (ShowMessage(question, Text(IDS_PROMPT), MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK)
            return;
    }
    SetBusy(true);
    m_busy = true;
    // The progress calls are posted before the watcher hears of the end, so
    // the last count is shown before the outcome.
    m_createRun.disconnect(this);
    // This is disconnected and connected again for the same reason as m_formatRun, so one result
    // is handled exactly once.
    connect(&m_createRun, &QFutureWatcherBase::finished, this, [this] { OnFilesCreated(m_createRun.result()); });
    m_createRun.setFuture(QtConcurrent::run([this, root] { return CreateSystemFilesThread(root); }));
}

LoggerDisk::CreateResult CBrenmoorDlg::CreateSystemFilesThread(const QString& root)
{
    // The callback runs on the worker thread. It queues SetProgress onto the GUI thread with this
    // dialog as the context, so widgets are touched only there.
    return m_creator(root, [this](int files) {
        QMetaObject::invokeMethod(this, [this, files] { SetProgress(files); }, Qt::QueuedConnection);
    });
}

void CBrenmoorDlg::SetProgress(int files)
{
    // The count of files is used directly as the bar's value.
    m_progress->setValue(files);
    m_progressText->setText(Text(IDS_PROGRESS).arg(files));
}

void CBrenmoorDlg::OnFilesCreated(const LoggerDisk::CreateResult& result)
{
    // The busy state is cleared before the message, so the buttons are back on while it shows.
    m_busy = false;
    SetBusy(false);
    using Failure = LoggerDisk::CreateResult::Failure;
    // Every failure's text includes result.error. Index and data creation failures use the
    // information icon, while length and sync failures use the error icon.
    switch (result.failure) {
    case Failure::None:
        ShowMessage(Text(IDS_DONE), Text(IDS_PROMPT), MB_OK | MB_ICONINFORMATION);
        break;
    case Failure::CreateIndex:
        ShowMessage(Text(IDS_CFG_FAILED).arg(result.error), QString(), MB_OK | MB_ICONINFORMATION);
        break;
    case Failure::CreateData:
        ShowMessage(Text(IDS_DATA_FAILED).arg(result.error), QString(), MB_OK | MB_ICONINFORMATION);
        break;
    case Failure::Length:
        ShowMessage(Text(IDS_LENGTH_FAILED).arg(result.error), QString(), MB_OK | MB_ICONERROR);
        break;
    case Failure::Sync:
        ShowMessage(Text(IDS_SYNC_FAILED).arg(result.error), QString(), MB_OK | MB_ICONERROR);
        break;
    }
    emit workFinished();
}

void CBrenmoorDlg::SetBusy(bool busy)
{
    // About is left enabled; only the actions and the list they depend on are disabled.
    m_format->setEnabled(!busy);
    m_create->setEnabled(!busy);
    // The list is what the work runs on: it cannot change under it.
    m_list->setEnabled(!busy);
}

void CBrenmoorDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // Besides the button, a right click offers About too.
    QMenu* menu = CreateContextMenu();
    // exec blocks until the menu closes. The menu is then deleted, so repeated right clicks do not
    // pile up menus under the dialog.
    menu->exec(event->globalPos());
    delete menu;
}

QMenu* CBrenmoorDlg::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    // The menu is parented to the dialog; the caller may delete it early, as contextMenuEvent
    // does.
    menu->addAction(Text(IDS_ABOUTBOX), this, &CBrenmoorDlg::ShowAbout);
    return menu;
}

void CBrenmoorDlg::ShowAbout()
{
    // This is modal on the stack, so it is gone when exec returns.
    CAboutDlg about(this);
    about.exec();
}

void CBrenmoorDlg::reject()
{
    // Escape does nothing while a run is going, so the result always reaches its handler.
    if (!m_busy)
        QDialog::reject();
}

void CBrenmoorDlg::closeEvent(QCloseEvent* event)
{
    // Files half created or a format half done must not be abandoned.
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
