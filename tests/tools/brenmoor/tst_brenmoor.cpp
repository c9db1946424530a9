/*
 * Tests the stick-preparation dialog against volumes built in code, a message box that records
 * each prompt and answers as told, and a formatter that only notes which device it was asked to
 * format. They cover the drive list and its rebuild from the mount table, keeping the chosen stick
 * across rebuilds, the questions asked before formatting or overwriting records, refusing a second
 * job while one runs, progress and error messages. One test formats a real image file and checks
 * it with fsck.fat; another saves screenshots. m_devices and m_formatter belong to the test
 * object, so their contents carry from one test function to the next in declared order.
 */
#include "RecordingMessageBox.h"
#include "ReadOnlyFile.h"
#include "TestRegistry.h"
#include "UnreadableFile.h"

#include "tools/brenmoor/AboutDlg.h"
#include "tools/brenmoor/BrenmoorDlg.h"
#include "ui/GuiMessageBox.h"
#include "tools/brenmoor/VolumeFormatter.h"

#include "core/acquisition/loggerdisk/LoggerDiskFormat.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

// Builds an 8 GB partition of the disk named by the first three letters of name, so sdb1 belongs
// to disk sdb; removable false also clears hotplug, and an empty mount leaves it unmounted.
BlockDevice Volume(const QString& name, const QString& mount, const QString& label, bool removable = true)
{
    BlockDevice d;
    d.name = name;
    d.path = u"/dev/"_s + name;
    d.type = u"part"_s;
    d.disk = name.left(3);
    d.removable = removable;
    d.hotplug = removable;
    d.size = 8000000000;
    d.model = u"DataTraveler"_s;
    d.serial = u"AB12"_s;
    d.label = label;
    d.fstype = u"vfat"_s;
    if (!mount.isEmpty())
        d.mountpoints = {mount};
    return d;
}

// Notes each volume path it is asked to format and returns answer: empty counts as success, any
// text as the error shown.
class FakeFormatter : public VolumeFormatter
{
public:
    QString Format(const BlockDevice& volume) override
    {
        formatted.append(volume.path);
        return answer;
    }
    QStringList formatted;
    QString answer;
};

// Falls back to /usr/sbin and /sbin, since those folders need not be on PATH.
QString FindTool(const QString& name)
{
    QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {u"/usr/sbin"_s, u"/sbin"_s}) : found;
}

} // namespace

class TestBrenmoor : public QObject
{
    Q_OBJECT

private slots:
    void listsVolumesAndSelectsLast();
    void keepsTheChosenStick();
    void toolFailuresNameTheToolOnce_data();
    void toolFailuresNameTheToolOnce();
    void noDiskAnswersBothButtons();
    void createsFilesWithProgress();
    void secondStartRefusedWhileRunning();
    void readOnlyFolderFails();
    void asksBeforeErasingRecords();
    void formatRules();
    void formatsImageAsFat();
    void screenshot();

private:
    QList<BlockDevice> m_devices;
    FakeFormatter m_formatter;
    // The source reads m_devices at each call, so a test can change the devices after the dialog
    // is built and the next refresh sees it.
    CBrenmoorDlg::DeviceSource Source()
    {
        return [this] { return m_devices; };
    }
};

void TestBrenmoor::listsVolumesAndSelectsLast()
{
    m_devices = {Volume(u"sdb1"_s, u"/media/op/LOGGER"_s, u"LOGGER"_s), Volume(u"sdc1"_s, u"/media/op/X"_s, {}),
                 Volume(u"sda2"_s, u"/data"_s, u"DATA"_s, false)};
    CBrenmoorDlg dlg(Source(), m_formatter);
    QComboBox* list = dlg.DriveList();
    // The fixed disk sda2 is left out; the last removable volume starts selected.
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(0), u"移动存储磁盘--LOGGER(/media/op/LOGGER)"_s);
    QCOMPARE(list->itemText(1), u"移动存储磁盘--(/media/op/X)"_s);
    QCOMPARE(list->currentIndex(), 1);
    QCOMPARE(dlg.ProgressText()->text(), u"当前已完成：0%"_s);

    // A stick plugged in shows in the mount table: rebuilt, the chosen stick kept.
    QByteArray mounts = "sdb1 sdc1";
    // The dialog polls this mount text every 10 ms and rebuilds only when the text changes, so a
    // new device alone shows nothing until the text names it.
    dlg.SetMountTableSource([&] { return mounts; });
    dlg.SetDevicePollInterval(10);
    list->setCurrentIndex(0);
    m_devices.append(Volume(u"sdd1"_s, u"/media/op/NEW"_s, u"NEW"_s));
    QTest::qWait(50);
    QCOMPARE(list->count(), 2); // no change in the mount table, no refresh
    QCOMPARE(list->currentIndex(), 0);
    mounts += " sdd1";
    // The stick chosen at index 0 stays chosen after the rebuild, and the new volume's mount point
    // comes last in Roots.
    QTRY_COMPARE(list->count(), 3);
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(dlg.Roots().last(), u"/media/op/NEW"_s);
    // Pulled out again.
    m_devices.removeLast();
    mounts = "sdb1 sdc1";
    QTRY_COMPARE(list->count(), 2);
    QCOMPARE(list->currentIndex(), 0);
}

void TestBrenmoor::keepsTheChosenStick()
{
    QTemporaryDir a, b;
    m_devices = {Volume(u"sdb1"_s, a.path(), u"A"_s), Volume(u"sdc1"_s, b.path(), u"B"_s)};
    m_devices[1].serial = u"CD34"_s;
    // Every prompt is answered with IDOK, so the format confirmation goes through.
    RecordingMessageBox boxes(IDOK);
    m_formatter.formatted.clear();
    m_formatter.answer = u"mkfs.vfat: unable to open /dev/sdb1"_s;
    CBrenmoorDlg dlg(Source(), m_formatter);
    QSignalSpy done(&dlg, &CBrenmoorDlg::workFinished);
    QStringList createdOn;
    // The creator only records the root it was given, showing which stick the files would go on
    // without writing anything.
    dlg.SetFileCreator([&](const QString& root, const std::function<void(int)>&) {
        createdOn.append(root);
        return LoggerDisk::CreateResult{};
    });
    QComboBox* list = dlg.DriveList();
    list->setCurrentIndex(0);

    // A failed format changes nothing on the disk and nothing in the list.
    dlg.FormatButton()->click();
    QVERIFY(done.wait(5000));
    QCOMPARE(m_formatter.formatted, QStringList{u"/dev/sdb1"_s});
    QCOMPARE(list->currentIndex(), 0);
    // The files go onto the stick the operator picked.
    dlg.CreateButton()->click();
    QVERIFY(done.wait(5000));
    QCOMPARE(createdOn, QStringList{a.path()});

    // A good format brings a new label; the same stick stays chosen.
    m_formatter.answer.clear();
    m_devices[0].label = u"NEW"_s;
    dlg.FormatButton()->click();
    QVERIFY(done.wait(5000));
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(list->currentText(), u"移动存储磁盘--NEW(%1)"_s.arg(a.path()));

    // Another stick in the same slot is not the one chosen: nothing is.
    m_devices[0].serial = u"EF56"_s;
    dlg.RefreshDrives();
    QCOMPARE(list->currentIndex(), -1);
    boxes.clear();
    dlg.CreateButton()->click();
    QCOMPARE(boxes.last().text, u"请先在列表中选择要操作的磁盘。"_s);
    QCOMPARE(createdOn.size(), 1);

    // About is a button on the dialog.
    QVERIFY(dlg.AboutButton()->isVisibleTo(&dlg));
    // The about dialog is modal, so the click blocks; this zero-delay timer closes whichever modal
    // widget is active once its event loop runs.
    QTimer::singleShot(0, this, [] {
        if (QWidget* about = QApplication::activeModalWidget())
            about->close();
    });
    dlg.show();
    dlg.AboutButton()->click();
    // Cleared so that later tests expecting no format start with an empty record.
    m_formatter.formatted.clear();
}

// The tool name is put in front only when the output does not already start with it, and a
// trailing newline is trimmed; empty output falls back to the exit code, here 32.
void TestBrenmoor::toolFailuresNameTheToolOnce_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("shown");
    QTest::newRow("names itself") << u"umount: /media/op/A: target is busy.\n"_s << u"umount: /media/op/A: target is busy."_s;
    QTest::newRow("plain") << u"target is busy"_s << u"umount: target is busy"_s;
    QTest::newRow("silent") << QString() << u"umount: 32"_s;
}

void TestBrenmoor::toolFailuresNameTheToolOnce()
{
    QFETCH(QString, output);
    QFETCH(QString, shown);
    QCOMPARE(MkfsFormatter::FailureText(u"umount"_s, output, 32), shown);
}

void TestBrenmoor::noDiskAnswersBothButtons()
{
    // With no volumes both buttons show the same notice instead of starting work.
    m_devices.clear();
    RecordingMessageBox boxes;
    CBrenmoorDlg dlg(Source(), m_formatter);
    QCOMPARE(dlg.DriveList()->count(), 0);
    dlg.FormatButton()->click();
    dlg.CreateButton()->click();
    QCOMPARE(boxes.count(), 2);
    for (const auto& box : boxes.boxes()) {
        QCOMPARE(box.text, u"没有可操作的移动磁盘!"_s);
        QCOMPARE(box.caption, u"提示"_s);
    }
}

void TestBrenmoor::createsFilesWithProgress()
{
    QTemporaryDir stick;
    m_devices = {Volume(u"sdb1"_s, stick.path(), u"LOGGER"_s)};
    RecordingMessageBox boxes;
    CBrenmoorDlg dlg(Source(), m_formatter);
    QList<int> seen;
    // valueChanged fires only on a change, so the list shows whether any step was skipped.
    connect(dlg.Progress(), &QProgressBar::valueChanged, this, [&](int v) { seen.append(v); });
    QSignalSpy done(&dlg, &CBrenmoorDlg::workFinished);
    dlg.CreateButton()->click();
    // Disabled while the job runs and enabled again when it ends.
    QVERIFY(!dlg.CreateButton()->isEnabled());
    QVERIFY(done.wait(20000));
    QCOMPARE(boxes.last().text, u"操作完毕!"_s);
    QCOMPARE(dlg.Progress()->value(), 100);
    QCOMPARE(dlg.ProgressText()->text(), u"当前已完成：100%"_s);
    QCOMPARE(seen.size(), 99); // 2 … 100: the bar starts at 1
    QCOMPARE(seen.last(), 100);
    QVERIFY(dlg.CreateButton()->isEnabled());
    // No creator is substituted here, so these are the sizes the real one writes.
    QCOMPARE(QFileInfo(stick.filePath(u"CFG.INF"_s)).size(), 4096);
    QCOMPARE(QFileInfo(stick.filePath(u"100.TXT"_s)).size(), 208896);
}

void TestBrenmoor::secondStartRefusedWhileRunning()
{
    QTemporaryDir stick;
    m_devices = {Volume(u"sdb1"_s, stick.path(), u"LOGGER"_s)};
    RecordingMessageBox boxes;
    CBrenmoorDlg dlg(Source(), m_formatter);
    // The semaphore starts at 0, so the creator, running off the test's thread, blocks until the
    // test releases it; reporting 37 first lets the progress text be checked mid-run.
    QSemaphore gate;
    int runs = 0;
    dlg.SetFileCreator([&](const QString&, const std::function<void(int)>& progress) {
        ++runs;
        progress(37);
        gate.acquire();
        return LoggerDisk::CreateResult{};
    });
    QSignalSpy done(&dlg, &CBrenmoorDlg::workFinished);
    dlg.OnCreateFiles();
    QVERIFY(dlg.IsBusy());
    dlg.OnCreateFiles();   // a press that gets past the disabled button
    // Formatting is refused too while creation runs, and the fake formatter records nothing.
    dlg.OnFormatDisk();
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.boxes()[0].text, u"正在创建系统文件，请等待完成。"_s);
    QTRY_COMPARE(dlg.ProgressText()->text(), u"当前已完成：37%"_s);
    gate.release();
    QVERIFY(done.wait(5000));
    QCOMPARE(runs, 1);
    QCOMPARE(m_formatter.formatted, QStringList());
    QCOMPARE(boxes.last().text, u"操作完毕!"_s);
}

void TestBrenmoor::readOnlyFolderFails()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(u"stick"_s);
    QVERIFY(QDir().mkdir(root));
    // The owner keeps read and list rights but not write, so creating CFG.INF must fail; the test
    // is skipped when the guard finds the folder still writable for this user.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::ExeOwner);
    ReadOnlyFile guard(root);
    if (!guard.isReadOnly())
        QSKIP("this file system cannot make a folder read-only for the running user");
    m_devices = {Volume(u"sdb1"_s, root, u"RO"_s)};
    RecordingMessageBox boxes;
    CBrenmoorDlg dlg(Source(), m_formatter);
    QSignalSpy done(&dlg, &CBrenmoorDlg::workFinished);
    dlg.CreateButton()->click();
    QVERIFY(done.wait(5000));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.startsWith(u"创建系统配置文件错误---"_s), qPrintable(boxes.last().text));
    QVERIFY(boxes.last().text.contains(u"CFG.INF"_s));
    QVERIFY(!boxes.last().text.contains(u"操作完毕"_s));
    // A failed creation leaves progress at 0% and shows only the error.
    QCOMPARE(dlg.ProgressText()->text(), u"当前已完成：0%"_s);
}

void TestBrenmoor::asksBeforeErasingRecords()
{
    QTemporaryDir stick;
    QVERIFY(LoggerDisk::CreateSystemFiles(stick.path(), {}).Ok());
    {
        QFile index(stick.filePath(u"CFG.INF"_s));
        // ReadWrite, unlike WriteOnly, does not truncate, so only the first byte of the index
        // changes.
        QVERIFY(index.open(QIODevice::ReadWrite));
        index.write("\x04", 1); // five files in use
    }
    m_devices = {Volume(u"sdb1"_s, stick.path(), u"LOGGER"_s)};
    RecordingMessageBox boxes(IDCANCEL);
    CBrenmoorDlg dlg(Source(), m_formatter);
    int runs = 0;
    dlg.SetFileCreator([&](const QString&, const std::function<void(int)>&) {
        ++runs;
        return LoggerDisk::CreateResult{};
    });
    dlg.CreateButton()->click();
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.last().text.contains(u"还有数据"_s));
    // The icon bits are masked off; the low four bits hold the button set.
    QCOMPARE(boxes.last().type & 0xF, MB_OKCANCEL);
    QVERIFY(!dlg.IsBusy());
    QCOMPARE(runs, 0);

    boxes.setAnswer(IDOK);
    QSignalSpy done(&dlg, &CBrenmoorDlg::workFinished);
    dlg.CreateButton()->click();
    QVERIFY(done.wait(5000));
    QCOMPARE(runs, 1);

    // Files that cannot be read may hold records: asked, with the cause.
    boxes.setAnswer(IDCANCEL);
    // Fresh system files, then one data file made unreadable: it may hold records, so the question
    // comes again naming the file and its read error, and Cancel keeps runs at 1.
    QVERIFY(LoggerDisk::CreateSystemFiles(stick.path(), {}).Ok());
    QVERIFY(MakeUnreadableFile(stick.filePath(u"001.TXT"_s)));
    dlg.CreateButton()->click();
    QVERIFY2(boxes.last().text.contains(u"001.TXT: "_s), qPrintable(boxes.last().text));
    QCOMPARE(runs, 1);
}

void TestBrenmoor::formatRules()
{
    RecordingMessageBox boxes(IDCANCEL);
    m_formatter.formatted.clear();
    m_devices = {Volume(u"sdb1"_s, u"/media/op/LOGGER"_s, u"LOGGER"_s)};
    CBrenmoorDlg dlg(Source(), m_formatter);
    QSignalSpy done(&dlg, &CBrenmoorDlg::workFinished);

    // Cancel leaves the disk alone; the question names device, size, model, label.
    dlg.FormatButton()->click();
    QCOMPARE(boxes.count(), 1);
    const QString question = boxes.last().text;
    QVERIFY(question.startsWith(u"你确定要格式化磁盘(/media/op/LOGGER)吗?"_s));
    for (const QString& part : {u"/dev/sdb1"_s, u"8.0 GB"_s, u"DataTraveler"_s, u"LOGGER"_s})
        QVERIFY2(question.contains(part), qPrintable(part));
    // Cancel is the default button, so Enter alone formats nothing.
    QCOMPARE(boxes.last().type, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    QVERIFY(m_formatter.formatted.isEmpty());

    // Another stick in the slot while the question was open: nothing formatted.
    boxes.clear();
    boxes.setAnswer(IDOK);
    int calls = 0;
    const QList<BlockDevice> first = m_devices;
    QList<BlockDevice> swapped = m_devices;
    swapped[0].serial = u"ZZ"_s;
    // This source gives the original stick for its first two calls and afterwards the same slot
    // with another serial, so the stick seen at format time differs from the one confirmed.
    CBrenmoorDlg swapDlg([&] { return ++calls <= 2 ? first : swapped; }, m_formatter);
    swapDlg.OnFormatDisk();
    QCOMPARE(boxes.last().text, u"确认之后设备发生了变化，没有格式化。请重新选择。"_s);
    QVERIFY(m_formatter.formatted.isEmpty());

    // Confirmed and unchanged: formatted; a failure is no success.
    boxes.clear();
    // The failure text follows the failure prefix, and no done message appears.
    m_formatter.answer = u"Device is busy"_s;
    dlg.FormatButton()->click();
    QVERIFY(done.wait(5000));
    QCOMPARE(m_formatter.formatted, QStringList{u"/dev/sdb1"_s});
    QCOMPARE(boxes.last().text, u"格式化失败：Device is busy"_s);
    m_formatter.answer.clear();
    dlg.FormatButton()->click();
    QVERIFY(done.wait(5000));
    QCOMPARE(boxes.last().text, u"格式化完毕!"_s);

    // A volume that is listed but whose disk turns out to hold the system.
    boxes.clear();
    m_formatter.formatted.clear();
    BlockDevice root = Volume(u"sdb2"_s, u"/"_s, {});
    m_devices.append(root);
    dlg.RefreshDrives();
    m_devices.last().mountpoints = {u"/media/other"_s};
    dlg.RefreshDrives();
    // sdb2 shares disk sdb with the selected sdb1, and its mount goes back to / without a refresh:
    // formatting sdb1 is refused, so the check covers every volume of the chosen disk as it stands
    // when formatting starts, not as last listed.
    dlg.DriveList()->setCurrentIndex(0);
    m_devices.last().mountpoints = {u"/"_s};
    dlg.FormatButton()->click();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, u"这个设备不能格式化：系统在这个磁盘上"_s);
    QVERIFY(m_formatter.formatted.isEmpty());
}

void TestBrenmoor::formatsImageAsFat()
{
    const QString fsck = FindTool(u"fsck.fat"_s);
    if (FindTool(u"mkfs.vfat"_s).isEmpty() || fsck.isEmpty())
        QSKIP("dosfstools is not installed");
    QTemporaryDir dir;
    const QString image = dir.filePath(u"stick.img"_s);
    {
        QFile f(image);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The formatter is given a plain 16 MiB file as the volume path, so no device is touched.
        QVERIFY(f.resize(16 * 1024 * 1024));
    }
    BlockDevice volume;
    volume.name = u"stick.img"_s;
    volume.path = image;
    MkfsFormatter formatter;
    // An empty result is success; fsck -n then checks without changing anything and must find an
    // empty file system.
    QCOMPARE(formatter.Format(volume), QString());
    QProcess check;
    check.start(fsck, {u"-n"_s, image});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(check.exitCode(), 0);
    QVERIFY(check.readAll().contains("0 files"));

    volume.path = dir.filePath(u"missing.img"_s);
    // A path that does not exist yields error text.
    QVERIFY(!formatter.Format(volume).isEmpty());

    // The object path escapes each character other than letters, digits and underscore as _ and
    // two hex digits, so the - of dm-0 becomes _2d.
    QCOMPARE(UDisksFormatter::ObjectPath(u"sdb1"_s), u"/org/freedesktop/UDisks2/block_devices/sdb1"_s);
    QCOMPARE(UDisksFormatter::ObjectPath(u"dm-0"_s), u"/org/freedesktop/UDisks2/block_devices/dm_2d0"_s);
}

void TestBrenmoor::screenshot()
{
    m_devices = {Volume(u"sdb1"_s, u"/media/op/LOGGER"_s, u"LOGGER"_s)};
    CBrenmoorDlg dlg(Source(), m_formatter);
    dlg.Progress()->setValue(37);
    dlg.ProgressText()->setText(u"当前已完成：37%"_s);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Screenshots go into a folder next to the test binary's directory, created if missing.
    const QString folder = QCoreApplication::applicationDirPath() + u"/../screenshots"_s;
    QDir().mkpath(folder);
    QVERIFY(dlg.grab().save(folder + u"/brenmoor_zh.png"_s));

    CAboutDlg about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QVERIFY(about.grab().save(folder + u"/brenmoor_about_zh.png"_s));
    QMenu* menu = dlg.CreateContextMenu();
    menu->adjustSize();
    QVERIFY(menu->grab().save(folder + u"/brenmoor_menu_zh.png"_s));

    // The confirmation as the format button shows it, and a failure.
    RecordingMessageBox boxes(IDCANCEL);
    dlg.FormatButton()->click();
    QCOMPARE(boxes.count(), 1);
    // The first box is the confirmation the format button recorded; the second is built by hand as
    // an error. Both go through GuiMessageBox::CreateBox with their text, caption and type.
    for (const auto& [box, name] : {std::pair{boxes.last(), u"confirm"_s},
                                    std::pair{RecordingMessageBox::Box{u"创建系统配置文件错误---/media/op/LOGGER/CFG.INF: "
                                                                       u"Read-only file system"_s,
                                                                       u"提示"_s, MB_OK | MB_ICONINFORMATION},
                                              u"error"_s}}) {
        // unique_ptr deletes each box at the end of its loop pass.
        std::unique_ptr<QMessageBox> shown(GuiMessageBox::CreateBox(box.text, box.caption, box.type));
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QVERIFY(shown->grab().save(folder + u"/brenmoor_"_s + name + u"_zh.png"_s));
    }
}

CORVANE_TEST(TestBrenmoor)
#include "tst_brenmoor.moc"
