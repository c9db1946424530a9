/*
 * Each row of windows() and deleteAndSettingsMessages() runs once per language, and the saved
 * names end in "_zh" or "_en". windows() writes stations and users into a ShellFixture, grabs the
 * login, splash and about windows, then takes one CMainFrame through several window sizes, tab
 * pages and status-bar texts, its tree colours and its menus. buttonStates() checks the button
 * faces by sampling pixel colours. deleteAndSettingsMessages() builds each delete and settings
 * warning, shows it in a message box and checks that no label on one line is cut. cleanup() puts
 * back the global session and language after every test function.
 */
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "core/common/Session.h"
#include "core/monitor/MonitorIds.h"
#include "core/storage/StorageIds.h"

#include "host/shell/AboutDlg.h"
#include "host/shell/CorvaneApp.h"
#include "host/shell/DevTabView.h"
#include "host/shell/DevTreeView.h"
#include "ui/MyTabCtrl.h"
#include "host/shell/DlgStart.h"
#include "host/shell/LoginDlg.h"
#include "host/shell/MainFrame.h"
#include "ui/MyDrawMenu.h"
#include "ui/GuiMessageBox.h"
#include "ui/Office2003Button.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/registry/FrameStatus.h"
#include "core/shell/HostIds.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellGlobals.h"
#include "core/registry/StationRemoval.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTest>

using namespace Qt::StringLiterals;

// Renders every window of the start-up and the main window offscreen, in both
// languages, into build/screenshots, and checks that each picture came out.
class TestScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void windows_data();
    void windows();
    void buttonStates();
    // Reuses the same two rows, Chinese as 0 and English as 1, so each message is checked in both
    // languages.
    void deleteAndSettingsMessages_data() { windows_data(); }
    void deleteAndSettingsMessages();

private:
    // Language 0 gives "_zh", and any other value gives "_en".
    static QString Suffix(int language) { return language == 0 ? u"_zh"_s : u"_en"_s; }
    static bool NotBlank(const QImage& image);
};

// The test functions change the process-wide Session and the applied language. This resets both to
// language 0 and permission 0, so the next function starts from the same state whatever the last
// one left.
void TestScreenshots::cleanup()
{
    Session::Set({.language = 0, .userPerm = 0});
    CCorvaneApp::ApplyLanguage(0);
}

// Takes the centre pixel as a reference, then steps over every third pixel in both directions and
// reports true at the first pixel that differs. A null image or a picture of one flat colour
// counts as blank. For a 100×50 image the reference is (50,25), and the sampled points are x =
// 0,3,…,99 and y = 0,3,…,48, so a detail that lies only between sampled points goes unseen.
bool TestScreenshots::NotBlank(const QImage& image)
{
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(image.width() / 2, image.height() / 2);
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

void TestScreenshots::windows_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestScreenshots::windows()
{
    QFETCH(int, language);
    // Permission 0 is set for the whole row, so the tree pop-up grabbed below shows the entries
    // for that permission.
    Session::Set(Session::WithUserPerm(0));
    const Session::Scope session(Session::WithLanguage(language));
    // Strings loaded through LoadResString below come out in the row's language only once it is
    // applied here as well as held in the scoped session.
    CCorvaneApp::ApplyLanguage(language);
    ShellFixture fixture;
    QVERIFY(fixture.isValid());
    // The language also goes into the fixture's config file, so a window that reads it from there
    // agrees with the session.
    ProgramConfig(fixture.app().folder()).SetLanguageType(language);
    QVERIFY(fixture.WriteStations(ShellFixture::Stations()));
    QVERIFY(fixture.WriteUsers({
        {u"admin"_s, QVariant(), 0, 1, 0, QVariant()},
        {u"operator"_s, u"secret"_s, 1, 0, 0, QVariant()},
    }));

    {
        CLoginDlg login(fixture.app().folder());
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        const QImage image = login.grab().toImage();
        QVERIFY(NotBlank(image));
        QVERIFY(SaveScreenshot(image, u"login"_s + Suffix(language)));
    }
    {
        // The splash is never shown. Its picture must come out at exactly 357×236 before the
        // widget is saved.
        CDlgStart splash([] { return true; });
        QCOMPARE(splash.Picture().size(), QSize(357, 236));
        QVERIFY(SaveScreenshot(&splash, u"splash"_s + Suffix(language)));
    }
    {
        CAboutDlg about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QVERIFY(SaveScreenshot(&about, u"about"_s + Suffix(language)));
    }

    CMainFrame frame(fixture.app().folder(), fixture.app().log());
    frame.resize(1100, 680);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Called after the window is exposed, so the tab view lays itself out to the real frame size
    // and not to the size it had before showing.
    frame.OnResizeTabView();
    frame.OnStationChanged(frame.State().Status().CurStation(), STATION_MODIFY);
    // Station 3 is marked as communicating, with realtime auto-download and a cycle. OnTimer then
    // lets the tree and the status bar take up that state before the grab, and the colour check
    // further down depends on it.
    frame.Tree()->SetCommState(3, true);
    frame.Tree()->SetRealtimeAutoDownload(3, true);
    frame.Tree()->SetRealtimeCycle(3, 1, 30);
    frame.OnTimer();
    QCoreApplication::processEvents();
    const QImage main = frame.grab().toImage();
    QVERIFY(NotBlank(main));
    QVERIFY(SaveScreenshot(main, u"mainframe"_s + Suffix(language)));
    // The window at 1024×700 and maximised on a 1920×1080 screen, each page.
    for (const QSize size : {QSize(1024, 700), QSize(1920, 1080)}) {
        frame.resize(size);
        QCoreApplication::processEvents();
        const QString tag = u"_%1"_s.arg(size.width());
        for (int page = 0; page < 2; ++page) {
            frame.TabView()->TabCtrl()->setCurrentIndex(page);
            QCoreApplication::processEvents();
            QVERIFY(SaveScreenshot(frame.grab().toImage(),
                                   (page == 0 ? u"mainframe"_s : u"mainframe_history"_s) + tag + Suffix(language)));
        }
        frame.TabView()->TabCtrl()->setCurrentIndex(0);
    }
    frame.resize(1100, 680);
    QCoreApplication::processEvents();
    // A data store that fails, with readings waiting: its own pane in the status bar.
    frame.State().Status().SetStoreStatus(LoadResString(MonitorIds::kStrStoreWaiting).arg(1234));
    QCoreApplication::processEvents();
    QVERIFY(SaveScreenshot(frame.statusBar()->grab().toImage(), u"statusbar_store"_s + Suffix(language)));
    // With the local file standing in for the server besides: both notes beside the
    // station text, at both window sizes.
    frame.State().Status().SetFallbackStatus(LoadResString(HostIds::kStrLocalFallback),
                                             LoadResString(HostIds::kStrLocalFallbackWhy));
    for (const QSize size : {QSize(1024, 700), QSize(1920, 1080)}) {
        frame.resize(size);
        QCoreApplication::processEvents();
        QVERIFY(SaveScreenshot(frame.grab().toImage(),
                               u"mainframe_fallback_%1"_s.arg(size.width()) + Suffix(language)));
    }
    // A store that fails for a cause the operator must read: the pane shows it
    // whole at 1024 too, before the station text. (A server that does not
    // answer is not the local file standing in for it.)
    frame.State().Status().SetFallbackStatus(QString());
    frame.State().Status().SetStoreStatus(
        LoadResString(MonitorIds::kStrStoreWaitingWhy)
            .arg(LoadResString(MonitorIds::kStrStoreWaiting).arg(1234), u"127.0.0.1:5432/corvdata"_s,
                 LoadResString(StorageIds::kStrNoAnswer).arg(10)));
    frame.resize(1024, 700);
    QCoreApplication::processEvents();
    QVERIFY(SaveScreenshot(frame.grab().toImage(), u"mainframe_silent_1024"_s + Suffix(language)));
    const QLabel* store = frame.findChild<QLabel*>(u"storePane"_s);
    QVERIFY(store);
    QVERIFY2(store->width() >= store->sizeHint().width(), qPrintable(store->text()));
    frame.resize(1100, 680);
    // Both status texts are emptied, so the tree picture and the menu pictures after it do not
    // carry them.
    frame.State().Status().SetFallbackStatus(QString());
    frame.State().Status().SetStoreStatus(QString());
    QVERIFY(SaveScreenshot(frame.Tree(), u"tree"_s + Suffix(language)));
    // The online station's lines are all drawn in the online colour at once.
    {
        // For each line of station 3, from kDeviceType up to kPairs − 1, the test scans the first
        // 60 pixel columns of that line's rectangle. It adds the viewport's offset, because the
        // grab covers the whole tree widget while visualRect is in viewport coordinates. At least
        // one exact (0,255,0) pixel must turn up, and a failure names the line's index.
        const QImage tree = frame.Tree()->grab().toImage();
        const QColor online(0, 255, 0);
        const auto* third = frame.Tree()->Nodes().NodeOf(3);
        for (int pair = CDevStruct::kDeviceType; pair < CDevStruct::kPairs; ++pair) {
            const QRect line = frame.Tree()->visualRect(frame.Tree()->IndexOf(third->items[size_t(pair)].hItem));
            bool green = false;
            for (int x = line.left(); x < line.left() + 60 && !green; ++x) {
                for (int y = line.top(); y <= line.bottom() && !green; ++y)
                    green = tree.pixelColor(x + frame.Tree()->viewport()->x(), y + frame.Tree()->viewport()->y()) == online;
            }
            QVERIFY2(green, qPrintable(QString::number(pair)));
        }
    }

    // The tree's pop-up on the third station, as the superuser sees it.
    CDevTreeView* tree = frame.Tree();
    const auto* node = tree->Nodes().NodeOf(3);
    QVERIFY(node);
    const QRect itemRect = tree->visualRect(tree->IndexOf(node->hDevItem));
    // The point is 4 px in from the left edge of station 3's row, halfway down it. The menu is
    // never shown with exec, so it is sized to its hint before the grab, and the test deletes it
    // afterwards.
    QMenu* popup = tree->CreatePopup(itemRect.topLeft() + QPoint(4, itemRect.height() / 2));
    QVERIFY(popup);
    popup->resize(popup->sizeHint());
    QVERIFY(SaveScreenshot(popup, u"treepopup"_s + Suffix(language)));
    delete popup;

    // An owner-drawn menu: the Data menu with its sub-menus and the checked database.
    QMenu* data = frame.menuBar()->actions().at(1)->menu();
    QVERIFY(data);
    data->resize(data->sizeHint());
    QVERIFY(SaveScreenshot(data, u"menu_data"_s + Suffix(language)));
    QMenu* database = nullptr;
    // Picks the sub-menu that has exactly two actions, the first of them checked. If more than one
    // matches, the last one found wins.
    for (QAction* action : data->actions()) {
        if (action->menu() && action->menu()->actions().size() == 2
            && action->menu()->actions().first()->isChecked())
            database = action->menu();
    }
    QVERIFY(database);
    database->resize(database->sizeHint());
    QVERIFY(SaveScreenshot(database, u"menu_database"_s + Suffix(language)));

    // The third entry of the menu bar, at index 2.
    QMenu* window = frame.menuBar()->actions().at(2)->menu();
    QVERIFY(window);
    window->resize(window->sizeHint());
    QVERIFY(SaveScreenshot(window, u"menu_window"_s + Suffix(language)));

    QMenu* tray = frame.CreateTrayMenu();
    tray->resize(tray->sizeHint());
    QVERIFY(SaveScreenshot(tray, u"traymenu"_s + Suffix(language)));
    delete tray;
    // Set before close(), so any message box raised while the frame closes is answered with OK at
    // once.
    fixture.boxes().setAnswer(IDOK);
    frame.close();
}

void TestScreenshots::buttonStates()
{
    // Five buttons share one row, so a single grab compares them. One button is disabled, one gets
    // four corner colours, one receives an enter event at (5,5) so that it counts as hovered, and
    // one is held down with setDown. The picture has no language suffix because the labels are
    // fixed text.
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* normal = new COffice2003Button(u"Normal"_s);
    auto* hover = new COffice2003Button(u"Hover"_s);
    auto* pressed = new COffice2003Button(u"Pressed"_s);
    auto* disabled = new COffice2003Button(u"Disabled"_s);
    auto* corners = new COffice2003Button(u"Corners"_s);
    disabled->setEnabled(false);
    corners->SetGradientColors(QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0));
    for (auto* button : {normal, hover, pressed, disabled, corners}) {
        button->setMinimumSize(90, 28);
        layout->addWidget(button);
    }
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(hover, &enter);
    QVERIFY(hover->IsHover());
    pressed->setDown(true);
    const QImage image = row.grab().toImage();
    QVERIFY(SaveScreenshot(image, u"buttons"_s));
    // The hovered face is warm, the pressed one orange, the normal one grey.
    const auto centre = [&](QWidget* w) { return image.pixelColor(w->geometry().left() + 4, w->geometry().center().y()); };
    QCOMPARE(centre(pressed).red(), 254);
    QVERIFY(centre(hover).blue() < centre(normal).blue());
    QVERIFY(qAbs(centre(normal).red() - centre(normal).blue()) < 20);
}

CORVANE_TEST(TestScreenshots)
// A station delete under way, what a delete that did not happen (or only in
// part) says, its answer to a second delete meanwhile, and a settings file
// that could not be written: each at its real size, no text cut.
void TestScreenshots::deleteAndSettingsMessages()
{
    QFETCH(int, language);
    const Session::Scope session(Session::WithLanguage(language));
    CCorvaneApp::ApplyLanguage(language);
    // Returns the text of the first visible label that does not wrap and is narrower than its size
    // hint, or an empty string when every label fits. Comparing the result with an empty string
    // therefore names the cut text when the check fails.
    const auto uncut = [](QWidget& window) {
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (label->isVisible() && !label->wordWrap() && label->width() < label->sizeHint().width())
                return label->text();
        }
        return QString();
    };

    const std::unique_ptr<QProgressDialog> note = CMainFrame::DeleteNote(u"Station 3"_s, nullptr);
    note->show();
    QVERIFY(QTest::qWaitForWindowExposed(note.get()));
    QCOMPARE(uncut(*note), QString());
    QVERIFY(SaveScreenshot(note.get(), u"delete_underway"_s + Suffix(language)));

    StationRemoval::Outcome out;
    out.request.name = u"Station 3"_s;
    out.database = u"127.0.0.1:5432/corvdata"_s;
    const QString refused = u"server closed the connection unexpectedly\n\tThis probably means the server "
                            "terminated abnormally\n\tbefore or while processing the request."_s;
    // Sets only result, waiting and error, and returns the text MainFrameState builds from the
    // whole outcome. The braced list below runs its elements in order, so each entry sees the
    // shared fields as the previous one left them.
    const auto outcome = [&](StationRemoval::Result result, qint64 waiting, const QString& error) {
        out.result = result;
        out.waiting = waiting;
        out.error = error;
        return MainFrameState::DeleteOutcomeText(out);
    };
    const QList<std::pair<QString, QString>> messages{
        {u"delete_kept_waiting"_s, outcome(StationRemoval::Result::Refused, 522740, QString())},
        {u"delete_kept_refused"_s, outcome(StationRemoval::Result::Refused, 0, refused)},
        {u"delete_partly"_s, [&] {
             // Unfinished is filled only for this text and emptied straight after, so the entries
             // after it do not report a partial delete.
             out.unfinished = QStringList{out.database};
             const QString text = outcome(StationRemoval::Result::Removed, 0, refused);
             out.unfinished.clear();
             return text;
         }()},
        {u"delete_unknown"_s, outcome(StationRemoval::Result::Unknown, 0, u"The server gave no answer within 10 s"_s)},
        {u"delete_kept_for_other"_s, [&] {
             // ForOther is true for this one text, then set back to false.
             out.forOther = true;
             const QString text = outcome(StationRemoval::Result::Refused, 4788, QString());
             out.forOther = false;
             return text;
         }()},
        {u"delete_wait"_s, LoadResString(HostIds::kStrWaitForDelete)},
        {u"delete_wait_why"_s, LoadResString(HostIds::kStrWaitForDeleteWhy)
                                   .arg(LoadResString(MonitorIds::kStrDeleteStateUnknown).arg(out.request.name, out.database))},
        {u"settings_not_saved"_s, LoadResString(HostIds::kStrSettingsNotSaved)
                                      .arg(u"/home/operator/Corvane/Lang/config.ini"_s, u"No space left on device"_s)},
        {u"autorun_not_saved"_s, LoadResString(HostIds::kStrAutoRunFailed)
                                     + u"\n/home/operator/.config/autostart/corvane.desktop: No space left on device"_s},
    };
    for (const auto& [name, text] : messages) {
        // An empty text means the resource or the outcome produced nothing, and the failure
        // message gives the screenshot's name.
        QVERIFY2(!text.isEmpty(), qPrintable(name));
        std::unique_ptr<QMessageBox> box(
            GuiMessageBox::CreateBox(text, LoadResString(HostIds::kStrPrompt), MB_OK | MB_ICONWARNING));
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QCOMPARE(uncut(*box), QString());
        QVERIFY(SaveScreenshot(box.get(), name + Suffix(language)));
    }
}

#include "tst_screenshots.moc"
