/*
 * Exercises the alarm settings dialog against a CommFixture frame. Each test adds stations, builds
 * CSetAlarmDlg over the frame, its status and a FakeSound, and drives it through controls looked
 * up by id and through its slot methods. It then checks the widgets, the alarm configs read back
 * from the frame, the message boxes the fixture records, and the files and stops the fake sound
 * records. init makes a fresh fixture for every test, and cleanup drops it and sets the session
 * language back to 1, so changes to language or station do not carry into the next test. One test
 * swaps the fixture for a full main frame to see how the frame opens and moves the dialog, and the
 * screenshots test renders it in both languages.
 */
#include "CommFixture.h"
#include "FakeAlarmOutputs.h"
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "core/common/CommonIds.h"
#include "core/common/Session.h"
#include "core/monitor/MonitorIds.h"

#include "host/monitor/HisDataFormView.h"
#include "host/monitor/SetAlarmDlg.h"
#include "host/shell/DevTabView.h"
#include "host/shell/DevTreeView.h"
#include "host/shell/MainFrame.h"
#include "host/shell/CorvaneApp.h"
#include "ui/GuiMessageBox.h"
#include "ui/UiTexts.h"
#include "core/common/ResStrings.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellGlobals.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Casts the control with this id to a line edit without checking its type, so pass only ids of
// edit fields.
QLineEdit* Edit(CSetAlarmDlg& dlg, int id)
{
    return static_cast<QLineEdit*>(dlg.Control(id));
}

// Collects the int data of each menu action; these are the command ids the tests then pass to
// OnMenuCommand. An empty menu gives an empty list.
QList<int> MenuCommands(const QMenu* menu)
{
    QList<int> ids;
    for (const QAction* a : menu->actions())
        ids.append(a->data().toInt());
    return ids;
}

} // namespace

// The alarm settings window over the real frame state: what it offers, its
// save rules with their messages, the station it is bound to, and the audition.
class TestSetAlarmDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void savesTheSelectedChannel();
    void refusalsLeaveTheStation();
    void stationChangeReloads();
    void auditionAndCancel();
    void newChannelLoadsOnClickAndEditsEnableSave();
    void keyboardSelectionLoadsTheRow();
    void frameOpensItAndTheTreeMovesIt();
    void screenshots_data();
    void screenshots();

private:
    // Stations 1 and 2 as the fixture makes them: channel 1 air temperature
    // (watched on station 1, limits 30 and -10), channel 2 humidity.
    void AddStations();
    // Reads the ResWarn text of the station at FacIndex from the frame, or a null string when the
    // frame has no such station. Tests compare it before and after a call to see whether anything
    // was written.
    QString ResWarn(int FacIndex) const;

    // Rebuilt in every init and dropped in cleanup; frameOpensItAndTheTreeMovesIt resets it early
    // so that only its own frame exists.
    std::unique_ptr<CommFixture> f;
    // Sound output the dialog plays through; init resets it to its default so nothing played or
    // stopped carries over between tests.
    FakeSound m_sound;
};

void TestSetAlarmDlg::init()
{
    // Setup::Frame gives the fixture a frame, f->frame, through which the dialog reads and writes
    // stations.
    f = std::make_unique<CommFixture>(CommFixture::Setup::Frame);
    QVERIFY(f->app.isValid());
    m_sound = {};
}

void TestSetAlarmDlg::cleanup()
{
    f.reset();
    // Language 1 is the one screenshots_data names English, which the text checks in the other
    // tests expect.
    Session::Set(Session::WithLanguage(1));
}

void TestSetAlarmDlg::AddStations()
{
    // Both stations get the same limits on channel 1, but only Hill has it configured, so a dialog
    // on Lake starts with an empty list.
    for (const QString& name : {u"Hill"_s, u"Lake"_s}) {
        CStationRecord r = CommFixture::Station(name, 1, 1, 2);
        // One config per channel; index 0 is channel 1 and is the only one filled.
        CAlarmConfig alarms[16];
        alarms[0].configured = name == u"Hill"_s;
        alarms[0].upper = 30;
        alarms[0].lower = -10;
        r.SetAlarmConfigs(alarms);
        f->Add(r);
    }
    // Hill, added first, is made current, so a dialog built afterwards binds to index 1.
    f->MakeCurrent(1);
}

QString TestSetAlarmDlg::ResWarn(int FacIndex) const
{
    CStationRecord r;
    return f->frame->GetDeviceByIndex(FacIndex, r) ? r.ResWarn : QString();
}

void TestSetAlarmDlg::savesTheSelectedChannel()
{
    AddStations();
    CSetAlarmDlg dlg(*f->frame, f->frame->Status(), &m_sound, f->app.folder());
    // Only configured channels are listed: Hill's channel 1 is the single row, selected, and its
    // limits 30 and -10 fill the edits.
    QCOMPARE(dlg.List()->count(), 1);
    QCOMPARE(dlg.List()->currentItem()->data(Qt::UserRole).toInt(), 1);
    // The menu offers only channels not yet listed; here that is just the command that adds
    // channel 2.
    QCOMPARE(MenuCommands(dlg.ChannelMenu()), QList<int>({65002}));
    QCOMPARE(Edit(dlg, CSetAlarmDlg::IDC_UPPER)->text(), u"30"_s);
    QCOMPARE(Edit(dlg, CSetAlarmDlg::IDC_LOWER)->text(), u"-10"_s);
    // The element's name and the word stand apart in English.
    const QString upper = static_cast<QLabel*>(dlg.Control(CSetAlarmDlg::IDC_UPPER_LABEL))->text();
    QVERIFY2(upper.endsWith(u" upper limit"_s) && !upper.startsWith(u' '), qPrintable(upper));
    QVERIFY(dlg.Control(CSetAlarmDlg::IDC_SAVE)->isEnabled());

    // Humidity from the menu: listed, out of the menu, nothing saved yet.
    const QString before = ResWarn(1);
    // Adding from the menu lists the channel but writes nothing, which the unchanged ResWarn
    // proves.
    dlg.OnMenuCommand(65002);
    QCOMPARE(dlg.List()->count(), 2);
    QVERIFY(dlg.ChannelMenu()->actions().isEmpty());
    QCOMPARE(ResWarn(1), before);

    // Selecting row 1 loads humidity, so the values typed below go to channel 2.
    dlg.List()->setCurrentRow(1);
    Edit(dlg, CSetAlarmDlg::IDC_UPPER)->setText(u"95.125"_s);
    Edit(dlg, CSetAlarmDlg::IDC_LOWER)->setText(u"12.5"_s);
    Edit(dlg, CSetAlarmDlg::IDC_DURATION)->setText(u"20"_s);
    Edit(dlg, CSetAlarmDlg::IDC_WAV)->setText(u"Tools/siren.wav"_s);
    static_cast<QCheckBox*>(dlg.Control(CSetAlarmDlg::IDC_ENABLED))->setChecked(true);
    // A successful save shows its message and disables Save until the next edit.
    dlg.OnSave();
    QCOMPARE(f->boxes.last().text, LoadResString(MonitorIds::kStrSaveSucceeded));
    QVERIFY(!dlg.Control(CSetAlarmDlg::IDC_SAVE)->isEnabled());
    CAlarmConfig saved[16];
    CStationRecord station;
    QVERIFY(f->frame->GetDeviceByIndex(1, station));
    station.GetAlarmConfigs(saved);
    // sound stays false because IDC_SOUND was never checked.
    QVERIFY(saved[1].configured && saved[1].enabled && !saved[1].sound);
    QCOMPARE(saved[1].upper, 95.125);
    QCOMPARE(saved[1].duration, 20);
    // The limits are read from config 1 but the sound path from config 0: that is where the save
    // puts the path.
    QCOMPARE(saved[0].wavFile, u"Tools/siren.wav"_s);
    // The frame's copy of the current station carries it too.
    QCOMPARE(f->frame->Status().CurStation().ResWarn, station.ResWarn);

    // Delete: unwatched and saved, back in the menu.
    dlg.OnDelete();
    // Re-read from the frame, since the record fetched before the delete is a separate object.
    QVERIFY(f->frame->GetDeviceByIndex(1, station));
    station.GetAlarmConfigs(saved);
    QVERIFY(!saved[1].configured);
    // Delete clears only the configured flag; the stored limits remain.
    QCOMPARE(saved[1].upper, 95.125);
    QCOMPARE(MenuCommands(dlg.ChannelMenu()), QList<int>({65002}));
}

void TestSetAlarmDlg::refusalsLeaveTheStation()
{
    AddStations();
    CSetAlarmDlg dlg(*f->frame, f->frame->Status(), &m_sound, f->app.folder());
    const QString before = ResWarn(1);
    struct Case { QString upper, lower, wav; unsigned message; };
    // In each case only one rule fails, and it must show its own message: equal limits 10 and 10,
    // an empty sound path, and a path containing a semicolon. ResWarn must stay as it was each
    // time.
    const QList<Case> cases = {{u"10"_s, u"10"_s, u"a.wav"_s, MonitorIds::kStrLimitsReversed},
                               {u"10"_s, u"0"_s, u""_s, MonitorIds::kStrNotEmpty},
                               {u"10"_s, u"0"_s, u"a;b.wav"_s, MonitorIds::kStrBadSoundPath}};
    for (const Case& c : cases) {
        Edit(dlg, CSetAlarmDlg::IDC_UPPER)->setText(c.upper);
        Edit(dlg, CSetAlarmDlg::IDC_LOWER)->setText(c.lower);
        Edit(dlg, CSetAlarmDlg::IDC_WAV)->setText(c.wav);
        dlg.OnSave();
        QCOMPARE(f->boxes.last().text, LoadResString(c.message));
        QCOMPARE(ResWarn(1), before);
    }
    // Without a selection neither Save nor Delete does anything but say so.
    dlg.List()->clearSelection();
    // Cleared so the count below covers only these two calls.
    f->boxes.clear();
    dlg.OnSave();
    dlg.OnDelete();
    // One message per call, so nothing else was shown or done.
    QCOMPARE(f->boxes.count(), 2);
    QCOMPARE(f->boxes.last().text, LoadResString(MonitorIds::kStrSelectOneItem));
    QCOMPARE(ResWarn(1), before);
}

void TestSetAlarmDlg::stationChangeReloads()
{
    AddStations();
    CSetAlarmDlg dlg(*f->frame, f->frame->Status(), &m_sound, f->app.folder());
    // Bound to Hill, the current station at construction.
    QCOMPARE(dlg.BoundStation(), 1);
    const QString first = ResWarn(1);
    // Lake becomes current while the window is open: its settings are shown and saved.
    f->MakeCurrent(2);
    // OnStationChanged with Lake's record rebinds the dialog to index 2 and reloads the list,
    // which is empty because Lake has no configured channel.
    dlg.OnStationChanged(f->frame->Status().CurStation(), STATION_SELECT);
    QCOMPARE(dlg.BoundStation(), 2);
    QCOMPARE(dlg.List()->count(), 0);
    // 65001 adds channel 1 for Lake; row 0 is then selected so Save has a target.
    dlg.OnMenuCommand(65001);
    dlg.List()->setCurrentRow(0);
    Edit(dlg, CSetAlarmDlg::IDC_UPPER)->setText(u"40"_s);
    Edit(dlg, CSetAlarmDlg::IDC_LOWER)->setText(u"-20"_s);
    dlg.OnSave();
    QCOMPARE(f->boxes.last().text, LoadResString(MonitorIds::kStrSaveSucceeded));
    // Hill is untouched: the save goes to the station the dialog is bound to now, not the one it
    // opened on.
    QCOMPARE(ResWarn(1), first);
    CStationRecord lake;
    QVERIFY(f->frame->GetDeviceByIndex(2, lake));
    CAlarmConfig saved[16];
    lake.GetAlarmConfigs(saved);
    QVERIFY(saved[0].configured);
    QCOMPARE(saved[0].upper, 40.0);
}

void TestSetAlarmDlg::auditionAndCancel()
{
    AddStations();
    CSetAlarmDlg dlg(*f->frame, f->frame->Status(), &m_sound, f->app.folder());
    // Shown so that the later isVisible check proves Cancel hid it.
    dlg.show();
    Edit(dlg, CSetAlarmDlg::IDC_WAV)->setText(u"Tools/siren.wav"_s);
    static_cast<QPushButton*>(dlg.Control(CSetAlarmDlg::IDC_AUDITION))->click();
    // Audition resolves the typed relative path against the app folder before playing it.
    QCOMPARE(m_sound.played, QStringList({f->app.filePath(u"Tools/siren.wav")}));
    static_cast<QPushButton*>(dlg.Control(CSetAlarmDlg::IDC_STOP))->click();
    QCOMPARE(m_sound.stops, 1);
    static_cast<QPushButton*>(dlg.Control(CSetAlarmDlg::IDC_CANCEL))->click();
    // Cancel stops the sound once more, bringing stops to 2, and hides the window.
    QCOMPARE(m_sound.stops, 2);
    QVERIFY(!dlg.isVisible());

    // A sound that cannot play is reported, and so is a machine without audio.
    f->boxes.clear();
    // The fake now refuses this resolved path. The message replaces %s with the path as typed, not
    // the resolved one.
    m_sound.unplayable.append(f->app.filePath(u"Tools/siren.wav"));
    static_cast<QPushButton*>(dlg.Control(CSetAlarmDlg::IDC_AUDITION))->click();
    QCOMPARE(f->boxes.count(), 1);
    QCOMPARE(f->boxes.last().text, LoadResString(MonitorIds::kStrCannotPlaySound).replace(u"%s"_s, u"Tools/siren.wav"_s));
    m_sound.audio = false;
    static_cast<QPushButton*>(dlg.Control(CSetAlarmDlg::IDC_AUDITION))->click();
    QCOMPARE(f->boxes.count(), 2);
    QCOMPARE(f->boxes.last().text, LoadResString(MonitorIds::kStrNoAudioOutput));
    // played still holds only the first audition, so neither failing click added an entry.
    QCOMPARE(m_sound.played.size(), 1);
}

void TestSetAlarmDlg::newChannelLoadsOnClickAndEditsEnableSave()
{
    // A rain gauge: one element, so nothing is listed until it is added.
    CStationRecord gauge = CommFixture::Station(u"Gauge"_s, 1, 1, 2);
    // All sixteen channels get 100 and only the first gets 104, the same filling
    // RealtimeFixture::AddStation uses past its code list.
    int codes[16];
    std::fill(std::begin(codes), std::end(codes), 100);
    codes[0] = 104;
    gauge.SetChannelElements(codes);
    f->Add(gauge);
    f->MakeCurrent(1);
    CSetAlarmDlg dlg(*f->frame, f->frame->Status(), &m_sound, f->app.folder());
    dlg.show();
    // Waits until the window is exposed so that the mouse and key events below reach real widgets.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY2(dlg.windowTitle().endsWith(u" - Gauge"_s), qPrintable(dlg.windowTitle()));
    QWidget* save = dlg.Control(CSetAlarmDlg::IDC_SAVE);
    QListWidget* list = dlg.List();
    QCOMPARE(list->count(), 0);
    // With no row listed, Save is disabled.
    QVERIFY(!save->isEnabled());

    dlg.OnMenuCommand(65001);
    QCOMPARE(list->count(), 1);
    // A real click on the row's centre, not setCurrentRow, so the click itself must load the row's
    // settings.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    const auto label = [&dlg](int id) { return static_cast<QLabel*>(dlg.Control(id))->text(); };
    QCOMPARE(label(CSetAlarmDlg::IDC_UPPER_LABEL), u"Rainfall upper limit"_s);
    QCOMPARE(label(CSetAlarmDlg::IDC_LOWER_UNIT), u"mm"_s);
    // AlarmSettings::Shown gives the text expected for channel 1 of the current station. The test
    // fixes only that this text is not empty and that the edits match it.
    const AlarmSettings::Edit stored = AlarmSettings::Shown(f->frame->Status().CurStation(), 1);
    QCOMPARE(Edit(dlg, CSetAlarmDlg::IDC_UPPER)->text(), stored.upper);
    QCOMPARE(Edit(dlg, CSetAlarmDlg::IDC_WAV)->text(), stored.wavFile);
    QVERIFY(!stored.upper.isEmpty() && !stored.wavFile.isEmpty());
    QVERIFY(save->isEnabled());

    // Typed and saved; every later edit may be saved again.
    QLineEdit* upper = Edit(dlg, CSetAlarmDlg::IDC_UPPER);
    // selectAll followed by typing "50" replaces the text. The Backspace below leaves "5", which
    // is why the last save stores 5.0.
    upper->selectAll();
    QTest::keyClicks(upper, u"50"_s);
    static_cast<QPushButton*>(save)->click();
    QCOMPARE(f->boxes.last().text, LoadResString(MonitorIds::kStrSaveSucceeded));
    QVERIFY(!save->isEnabled());
    QTest::keyClick(upper, Qt::Key_Backspace);
    QVERIFY(save->isEnabled());
    static_cast<QPushButton*>(save)->click();
    QVERIFY(!save->isEnabled());
    // Toggling the sound checkbox counts as an edit as well and enables Save again.
    QTest::mouseClick(dlg.Control(CSetAlarmDlg::IDC_SOUND), Qt::LeftButton);
    QVERIFY(save->isEnabled());
    static_cast<QPushButton*>(save)->click();
    CStationRecord saved;
    QVERIFY(f->frame->GetDeviceByIndex(1, saved));
    CAlarmConfig configs[16];
    saved.GetAlarmConfigs(configs);
    QVERIFY(configs[0].configured && configs[0].sound);
    // 5.0 comes from "50" with its last digit removed by the Backspace above.
    QCOMPARE(configs[0].upper, 5.0);
}

void TestSetAlarmDlg::keyboardSelectionLoadsTheRow()
{
    AddStations();
    CSetAlarmDlg dlg(*f->frame, f->frame->Status(), &m_sound, f->app.folder());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The title is the dialog caption followed by " - " and the bound station's name.
    QCOMPARE(dlg.windowTitle(), UiTexts::DialogText(MonitorIds::kDlgAlarmSettings, UiTexts::kCaption) + u" - Hill"_s);
    dlg.OnMenuCommand(65002);
    QListWidget* list = dlg.List();
    const auto upperLabel = [&dlg] { return static_cast<QLabel*>(dlg.Control(CSetAlarmDlg::IDC_UPPER_LABEL))->text(); };
    // The upper label begins with the selected row's list text, which shows which row is loaded.
    QVERIFY(upperLabel().startsWith(list->item(0)->text()));
    list->setFocus();
    // Moving the selection with the keyboard loads the row just as a click does.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentRow(), 1);
    QVERIFY2(upperLabel().startsWith(list->item(1)->text()), qPrintable(upperLabel()));
    QVERIFY(dlg.Control(CSetAlarmDlg::IDC_SAVE)->isEnabled());
    QTest::keyClick(list, Qt::Key_Up);
    QVERIFY(upperLabel().startsWith(list->item(0)->text()));
    QCOMPARE(Edit(dlg, CSetAlarmDlg::IDC_UPPER)->text(), u"30"_s);
    // Another station: its name in the title, nothing of Hill left in the fields.
    f->MakeCurrent(2);
    dlg.OnStationChanged(f->frame->Status().CurStation(), STATION_SELECT);
    QCOMPARE(dlg.windowTitle(), UiTexts::DialogText(MonitorIds::kDlgAlarmSettings, UiTexts::kCaption) + u" - Lake"_s);
    // Lake has no rows, so the edits are cleared and the label falls back to the plain dialog text
    // for IDC_UPPER_LABEL.
    QVERIFY(Edit(dlg, CSetAlarmDlg::IDC_UPPER)->text().isEmpty());
    QCOMPARE(upperLabel(), UiTexts::DialogText(MonitorIds::kDlgAlarmSettings, CSetAlarmDlg::IDC_UPPER_LABEL));
}

void TestSetAlarmDlg::frameOpensItAndTheTreeMovesIt()
{
    // The CommFixture frame is dropped so that only this test's main frame exists.
    f.reset();
    ShellFixture fixture;
    QVERIFY(fixture.WriteStations(ShellFixture::Stations()));
    Session::Set(Session::WithUserPerm(0));
    CMainFrame frame(fixture.app().folder(), fixture.app().log());
    frame.resize(1000, 640);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Tab 1 of the frame holds the history view.
    QCOMPARE(frame.TabView()->widget(1), static_cast<QWidget*>(frame.HistoryView()));
    // The frame has no dialog until command 32817 is triggered.
    QVERIFY(!frame.SetAlarmDlg());
    frame.Command(32817)->trigger();
    CSetAlarmDlg* dlg = frame.SetAlarmDlg();
    QVERIFY(dlg && dlg->isVisible());
    const int first = frame.State().Status().CurStation().FacIndex;
    QCOMPARE(dlg->BoundStation(), first);
    // Another station picked in the tree: the open window follows it.
    CDevTreeView* tree = frame.Tree();
    // Picking the row at {1, 0} in the tree changes the current station, and the open dialog must
    // rebind to it without any call from the test.
    tree->setCurrentIndex(TreeIndex(tree, {1, 0}));
    QVERIFY(frame.State().Status().CurStation().FacIndex != first);
    QCOMPARE(dlg->BoundStation(), frame.State().Status().CurStation().FacIndex);
    // Shown again after closing: the same window.
    static_cast<QPushButton*>(dlg->Control(CSetAlarmDlg::IDC_CANCEL))->click();
    QVERIFY(!dlg->isVisible());
    frame.Command(32817)->trigger();
    // The same pointer: the frame keeps the closed dialog and shows it again instead of making a
    // new one.
    QCOMPARE(frame.SetAlarmDlg(), dlg);
    QVERIFY(dlg->isVisible());
}

void TestSetAlarmDlg::screenshots_data()
{
    // Rows name language 0 Chinese and language 1 English; the suffix below follows the same
    // split.
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestSetAlarmDlg::screenshots()
{
    QFETCH(int, language);
    // The Scope covers the session language; the app language is set back to 1 by hand at the end.
    const Session::Scope session(Session::WithLanguage(language));
    CCorvaneApp::ApplyLanguage(language);
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;
    AddStations();
    CSetAlarmDlg dlg(*f->frame, f->frame->Status(), &m_sound, f->app.folder());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Every non-empty label must be at least as wide as its size hint, and every button as wide as
    // its text, so that nothing is clipped in either language.
    for (QLabel* label : dlg.findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }
    for (QPushButton* button : dlg.findChildren<QPushButton*>())
        QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()), qPrintable(button->text()));
    QVERIFY(SaveScreenshot(&dlg, u"setalarm"_s + suffix));
    // A channel just added from the menu, clicked: its setting is shown.
    dlg.OnMenuCommand(65002);
    QListWidget* list = dlg.List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QVERIFY(dlg.Control(CSetAlarmDlg::IDC_SAVE)->isEnabled());
    // The layout follows the longer labels once the loop has run.
    QTest::qWait(50);
    for (QLabel* label : dlg.findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }
    QVERIFY(SaveScreenshot(&dlg, u"setalarm_added"_s + suffix));

    QMenu* menu = dlg.ChannelMenu();
    // Pops the channel menu at the top left of the Add button so it can be captured on its own.
    menu->popup(dlg.Control(CSetAlarmDlg::IDC_ADD)->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QVERIFY(SaveScreenshot(menu, u"setalarm_menu"_s + suffix));
    menu->hide();

    // The messages of this window and of the history tab's cycle.
    using namespace MonitorIds;
    // Each message is shown in a box with the prompt caption and saved under its id and the
    // language suffix.
    for (const unsigned id : {kStrNotEmpty, kStrLimitsReversed, kStrSelectOneItem, kStrSaveSucceeded, kStrSaveFailed,
                              kStrBadSoundPath, kStrSetDownloadTiming, kStrSetCorrectTime}) {
        // The unique_ptr owns the box and deletes it at the end of each pass.
        std::unique_ptr<QMessageBox> box(GuiMessageBox::CreateBox(LoadResString(id), LoadResString(CommonIds::kStrPrompt), MB_OK));
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QVERIFY(SaveScreenshot(box.get(), u"message_"_s + QString::number(id) + suffix));
    }
    CCorvaneApp::ApplyLanguage(1);
}

CORVANE_TEST(TestSetAlarmDlg)
#include "tst_setalarmdlg.moc"
