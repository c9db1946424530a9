/*
 * Tests the station parameter pages and the tab that picks among them, each page driven against a
 * simulated station reached over a serial port set up by CommFixture. init builds a fresh fixture
 * for every test function under user permission 0, and cleanup destroys it before putting language
 * and permission back. A typical test starts a station, calls a page's OnRead, OnWrite, OnReset or
 * OnRereadAll, and waits for the fixture's recorded message boxes to reach a count. It then
 * compares the last box text, the status line, the page's editors and the simulated station's own
 * state. Because each finished command shows one box, a test that expects n results waits for n
 * boxes.
 */
#include "CommFixture.h"
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "core/acquisition/AcquisitionIds.h"
#include "core/common/Session.h"

#include "sim/SimStation.h"

#include "host/acquisition/ParamCfgFormView.h"
#include "host/acquisition/PrmPages.h"
#include "ui/Office2003Button.h"
#include "core/acquisition/CommDlg.h"
#include "core/common/ResStrings.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellGlobals.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QTimer>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// StartStation puts the simulated station on this port and registers the serial device with the
// same number, so the two always meet.
constexpr int kPort = 4;

// What a command that succeeded reports: the command, a separator, the result.
QString Done(unsigned command)
{
    // Formats the result template with the command's text and the done text; box and status
    // comparisons use this so the wording comes from the resource strings, not from the test.
    return LoadResString(AcquisitionIds::kStrCommandResult).arg(LoadResString(command), LoadResString(AcquisitionIds::kStrSetDone));
}

// A result box the operator leaves open: Show() returns only after openMs,
// running the event loop meanwhile as a modal box does; a posted box stays open
// without holding its caller. Installed while it lives.
class LingeringMessageBox : public MessageBoxHandler
{
public:
    // Installs itself as the handler while it is constructed and keeps the handler that was there
    // before, so the destructor can restore it. Instances nest correctly only when destroyed in
    // reverse order, which local scope gives.
    explicit LingeringMessageBox(int openMs) : m_openMs(openMs), m_previous(SetMessageBoxHandler(this)) {}
    ~LingeringMessageBox() override { SetMessageBoxHandler(m_previous); }

    int Show(const QString& text, const QString&, unsigned) override
    {
        // A local event loop ended by a single-shot timer after m_openMs: timers, serial replies
        // and other queued work keep running while Show waits, which openResultBoxLosesNoPoll
        // depends on.
        QEventLoop open;
        QTimer::singleShot(m_openMs, &open, &QEventLoop::quit);
        open.exec();
        // Recorded only after the wait, so texts stays empty until the box counts as closed.
        texts << text;
        return IDOK;
    }
    // A posted box is recorded at once and returns without waiting.
    void Post(const QString& text, const QString&, unsigned) override { texts << text; }

    QStringList texts;

private:
    int m_openMs;
    MessageBoxHandler* m_previous;
};

} // namespace

// The parameter pages against simulated stations over pseudo-terminals, and the
// parameter tab that picks them.
class TestParamPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readThenWrite_data();
    void readThenWrite();
    void crcErrorAndBadClockLeaveTheFields();
    void resetAndRereadAll();
    void successTextKeepsItsPartsApart_data();
    void successTextKeepsItsPartsApart();
    void openResultBoxLosesNoPoll_data();
    void openResultBoxLosesNoPoll();
    void ordinaryUserCannotWrite();
    void editorsTakeOnlyAByte();
    void clockPickerHoldsWhatTheFrameCarries();
    void tabShowsOnePagePerKind();
    void hiddenTabMakesItsPageWhenShown();
    void screenshots_data();
    void screenshots();

private:
    // A started serial station of the type at address 5 on kPort, current.
    SimStation* StartStation(int type);
    bool WaitForBoxes(qsizetype count);

    std::unique_ptr<CommFixture> f;
};

void TestParamPages::init()
{
    // Permission 0 is set before the fixture is made, so the frame and its comms are built under
    // it; ordinaryUserCannotWrite lowers it later.
    Session::Set(Session::WithUserPerm(0));
    f = std::make_unique<CommFixture>(CommFixture::Setup::Frame);
    // A failed check in init fails the test function before it runs.
    QVERIFY(f->app.isValid());
}

void TestParamPages::cleanup()
{
    // The fixture goes first, so nothing it owns still runs when the session is reset.
    f.reset();
    Session::Set({.language = 0, .userPerm = 0});
}

SimStation* TestParamPages::StartStation(int type)
{
    // The station sits at address 5; the device is registered as North with the same type, address
    // and port, and made current as index 1, the index the tests later read back with
    // GetDeviceByIndex. Any failed step returns nullptr, which callers check with QVERIFY.
    SimStation* station = f->sim->AddStation(type, 5);
    if (!f->PutOnPort(kPort, {station}) || !f->AddSerial(u"North"_s, type, 5, kPort))
        return nullptr;
    f->MakeCurrent(1);
    return station;
}

bool TestParamPages::WaitForBoxes(qsizetype count)
{
    // True once at least count boxes have been recorded, false if kWaitMs passes first.
    return QTest::qWaitFor([&] { return f->boxes.count() >= count; }, CommFixture::kWaitMs);
}

void TestParamPages::readThenWrite_data()
{
    QTest::addColumn<int>("type");
    // Type 1, 2 and 3 stand for families A, B and C throughout this test.
    QTest::newRow("family A, wind sensor") << 1;
    QTest::newRow("family B, 16-channel station") << 2;
    QTest::newRow("family C, handheld station") << 3;
}

void TestParamPages::readThenWrite()
{
    QFETCH(int, type);
    SimStation* station = StartStation(type);
    QVERIFY(station);
    // A leap day, so the read has to carry 29 February.
    station->params.clock = QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15));
    station->params.interval = 30;
    station->params.language = 1;
    station->params.alarm = 17;

    CParamCfgFormView view(*f->frame, f->frame->Status(), f->frame->Comms());
    view.ShowStationPage(1);
    ParamPage* page = view.ShownPage();
    QVERIFY(page);
    QCOMPARE(page->AddressEdit()->text(), u"5"_s);

    page->OnRead();
    QVERIFY(WaitForBoxes(1));
    QCOMPARE(f->boxes.last().text, Done(AcquisitionIds::kStrReadParams));
    QCOMPARE(f->LastStatus(), Done(AcquisitionIds::kStrReadParams));
    // Family B's clock carries no seconds: 13:14:15 reads back as 13:14:00, and 09:10:11 is
    // written as 09:10:00.
    const bool withSeconds = type != 2;
    QCOMPARE(page->ClockEdit()->dateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 14, withSeconds ? 15 : 0)));
    QCOMPARE(page->IntervalEdit()->text(), u"30"_s);
    // The language list is checked only for family B and the alarm only for family A; the other
    // families leave those editors alone.
    if (type == 2)
        QCOMPARE(page->LanguageList()->currentIndex(), 1);
    if (type == 1)
        QCOMPARE(page->AlarmEdit()->text(), u"17"_s);

    page->ClockEdit()->setDateTime(QDateTime(QDate(2025, 7, 8), QTime(9, 10, 11)));
    page->IntervalEdit()->setText(u"60"_s);
    // Every editor is set for every family, but only the fields that family carries are checked on
    // the station.
    page->LanguageList()->setCurrentIndex(0);
    page->AlarmEdit()->setText(u"21"_s);
    // Only family C gets a new address typed, so only there may the address move.
    if (type == 3)
        page->AddressEdit()->setText(u"7"_s);
    page->OnWrite();
    QVERIFY(WaitForBoxes(2));
    QCOMPARE(f->boxes.last().text, Done(AcquisitionIds::kStrWriteParams));
    QCOMPARE(station->paramWrites, 1);
    QCOMPARE(station->params.clock, QDateTime(QDate(2025, 7, 8), QTime(9, 10, withSeconds ? 11 : 0)));
    QCOMPARE(station->params.interval, quint8(60));
    if (type == 1)
        QCOMPARE(station->params.alarm, quint8(21));
    if (type == 2)
        QCOMPARE(station->params.language, quint8(0));
    // Families A and B send the station's own address: the device keeps it.
    QCOMPARE(station->Address(), type == 3 ? 7 : 5);

    // Only a confirmed family C write moves the station to its new address.
    CStationRecord record;
    // Both the stored device record and the comm dialog must carry the address, or later commands
    // would go to the old one.
    QVERIFY(f->frame->GetDeviceByIndex(1, record));
    const int expected = type == 3 ? 7 : 5;
    QCOMPARE(record.FacAddress, expected);
    QCOMPARE(f->frame->Comms().GetCommDlg(1)->FacAddress, expected);
    if (type == 3) {
        // Later commands go to the new address and are answered.
        page->OnRead();
        // The third box comes from a read sent to address 7; a timeout here would mean the comms
        // still use 5.
        QVERIFY(WaitForBoxes(3));
        QCOMPARE(f->boxes.last().text, Done(AcquisitionIds::kStrReadParams));
        QCOMPARE(page->AddressEdit()->text(), u"7"_s);
    }
}

void TestParamPages::crcErrorAndBadClockLeaveTheFields()
{
    SimStation* station = StartStation(3);
    QVERIFY(station);
    // The page is made directly, without the tab view, and works on current station 1.
    CPrmHandlerwsDlg page(*f->frame, f->frame->Status(), f->frame->Comms());
    page.IntervalEdit()->setText(u"44"_s);
    const QDateTime before = page.ClockEdit()->dateTime();

    // Replies now fail their CRC check: the box shows the command text, a dash and the check
    // error, and the interval keeps the 44 typed before the read.
    station->behaviour.corruptCrc = true;
    page.OnRead();
    QVERIFY(WaitForBoxes(1));
    QCOMPARE(f->boxes.last().text, LoadResString(AcquisitionIds::kStrReadParams) + u"-"_s + LoadResString(AcquisitionIds::kStrCheckError));
    QCOMPARE(page.IntervalEdit()->text(), u"44"_s);

    // A write whose reply fails its CRC keeps the station's address.
    page.AddressEdit()->setText(u"9"_s);
    // The simulated station still acts on the write, but the host sees a bad reply, so the record
    // stays at 5.
    page.OnWrite();
    QVERIFY(WaitForBoxes(2));
    QCOMPARE(f->boxes.last().text, LoadResString(AcquisitionIds::kStrWriteParams) + u"-"_s + LoadResString(AcquisitionIds::kStrCheckError));
    CStationRecord record;
    QVERIFY(f->frame->GetDeviceByIndex(1, record));
    QCOMPARE(record.FacAddress, 5);

    // The device took the address, so it now answers there; a clock it
    // cannot hold is an error, not a success.
    station->behaviour.corruptCrc = false;
    // The comms are pointed at the address the station really took, so the next read is answered.
    f->frame->Comms().GetCommDlg(1)->FacAddress = station->Address();
    // An invalid QDateTime gives the station a clock it cannot hold.
    station->params.clock = QDateTime();
    page.OnRead();
    QVERIFY(WaitForBoxes(3));
    QCOMPARE(f->boxes.last().text, LoadResString(AcquisitionIds::kStrBadDeviceClock).arg(LoadResString(AcquisitionIds::kStrReadParams)));
    QCOMPARE(page.IntervalEdit()->text(), u"44"_s);
    // The bad clock leaves both the interval and the clock editors as they were before the read.
    QCOMPARE(page.ClockEdit()->dateTime(), before);
}

void TestParamPages::resetAndRereadAll()
{
    SimStation* station = StartStation(2);
    QVERIFY(station);
    QList<QByteArray> frames;
    // Every request frame the simulator receives is kept, so the exact bytes of the reset and
    // reread requests can be checked.
    connect(f->sim.get(), &StationSimulator::requestReceived, this,
            [&frames](int, const QByteArray& frame) { frames.append(frame); });
    CPrmAws16modbusDlg page(*f->frame, f->frame->Status(), f->frame->Comms());
    page.OnReset();
    // Reset shows no box, so the wait is on the station's reset count instead.
    QVERIFY(QTest::qWaitFor([&] { return station->resets == 1; }, CommFixture::kWaitMs));
    QVERIFY(frames.contains(QByteArray::fromHex("05800340")));
    page.OnRereadAll();
    QVERIFY(WaitForBoxes(1));
    QCOMPARE(f->boxes.last().text, Done(AcquisitionIds::kStrRereadAllHistory));
    QVERIFY(frames.contains(QByteArray::fromHex("00834011")));
    // Only the reread's box exists, which confirms the reset showed nothing.
    QCOMPARE(f->boxes.count(), qsizetype(1)); // the reset showed nothing

    // The hidden reset button of the other families sends nothing.
    CPrmHandlerwsDlg handheld(*f->frame, f->frame->Status(), f->frame->Comms());
    handheld.OnReset();
    // Three pauses give any request the handheld page might send time to arrive; the count still 1
    // from the family B reset shows none did.
    QTest::qWait(3 * CommFixture::kPauseMs);
    QCOMPARE(station->resets, 1);
}

void TestParamPages::successTextKeepsItsPartsApart_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("written");
    // Each row gives the expected read and write texts in full, so the separator between command
    // and result is checked character for character.
    QTest::newRow("Chinese") << 0 << u"读取系统参数：设置成功"_s << u"写入系统参数：设置成功"_s;
    QTest::newRow("English") << 1 << u"Read system parameters: successful"_s
                             << u"Write system parameters: successful"_s;
}

void TestParamPages::successTextKeepsItsPartsApart()
{
    QFETCH(int, language);
    QFETCH(QString, read);
    QFETCH(QString, written);
    // The language is held by a Session::Scope until the function returns; the station and page
    // are made after it so they use that language.
    const Session::Scope session(Session::WithLanguage(language));
    SimStation* station = StartStation(2);
    QVERIFY(station);
    CPrmAws16modbusDlg page(*f->frame, f->frame->Status(), f->frame->Comms());
    page.OnRead();
    QVERIFY(WaitForBoxes(1));
    QCOMPARE(f->boxes.last().text, read);
    page.OnWrite();
    QVERIFY(WaitForBoxes(2));
    QCOMPARE(f->boxes.last().text, written);
}

void TestParamPages::openResultBoxLosesNoPoll_data()
{
    QTest::addColumn<int>("command");
    // The command is stored as an int and compared with CmdType when the test chooses the handler.
    QTest::newRow("read parameters") << int(CmdType::ReadParams);
    QTest::newRow("reread all history") << int(CmdType::RereadAllHistory);
}

// The station is polled on a short cycle while the result box of a parameter
// command stays open: every poll is still answered and handed on.
void TestParamPages::openResultBoxLosesNoPoll()
{
    QFETCH(int, command);
    SimStation* station = StartStation(2);
    QVERIFY(station);
    CPrmAws16modbusDlg page(*f->frame, f->frame->Status(), f->frame->Comms());
    // Each result box stays open for 3 s, during which the poll cycle keeps running.
    constexpr int kOpenMs = 3000;
    LingeringMessageBox box(kOpenMs);
    int polls = 0;
    QTimer cycle;
    // A 150 ms cycle over the 3.5 s wait gives about 23 ticks; at least 10 accepted polls are
    // required.
    cycle.setInterval(150);
    connect(&cycle, &QTimer::timeout, this, [&] {
        // Only requests the fixture accepts are counted, and those are what intake must match.
        if (f->RequestRealtime(1))
            ++polls;
    });
    cycle.start();
    if (command == CmdType::ReadParams)
        page.OnRead();
    else
        page.OnRereadAll();
    QTest::qWait(kOpenMs + 500);
    cycle.stop();
    QVERIFY(polls >= 10);
    // Every counted poll must arrive as real-time data for station 1, so none was dropped while
    // the box was open.
    QTRY_COMPARE_WITH_TIMEOUT(f->intake.RealtimeOf(1).size(), qsizetype(polls), CommFixture::kWaitMs);
    QVERIFY(!box.texts.isEmpty());
    // The part of the timeout text after "--" is taken, and no status text may contain it.
    const QString timeout = LoadResString(AcquisitionIds::kStrReplyTimeout).section(u"--"_s, 1);
    for (const QString& text : f->statusTexts)
        QVERIFY2(!text.contains(timeout), qPrintable(text));
}

void TestParamPages::ordinaryUserCannotWrite()
{
    SimStation* station = StartStation(2);
    QVERIFY(station);
    // Permission 1 is set after the station is started but before the page is made.
    Session::Set(Session::WithUserPerm(1));
    CPrmAws16modbusDlg page(*f->frame, f->frame->Status(), f->frame->Comms());
    page.show();
    QVERIFY(page.ReadButton()->isEnabled());
    QVERIFY(!page.WriteButton()->isEnabled());
    QVERIFY(!page.ResetButton()->isEnabled());
    QVERIFY(!page.RereadAllButton()->isEnabled());
    // The handlers are called directly, past the disabled buttons: only the read may reach the
    // station, and its box is the one awaited.
    page.OnWrite();
    page.OnReset();
    page.OnRereadAll();
    page.OnRead();
    QVERIFY(WaitForBoxes(1));
    QCOMPARE(station->paramWrites + station->resets + station->rereadAllRequests, 0);
    // The page is hidden and shown again after permission returns to 0, and the write button is
    // enabled again.
    Session::Set(Session::WithUserPerm(0));
    page.hide();
    page.show();
    QVERIFY(page.WriteButton()->isEnabled());
}

void TestParamPages::editorsTakeOnlyAByte()
{
    CPrmHandlerwsDlg page(*f->frame, f->frame->Status(), f->frame->Comms());
    // Each byte editor rejects a keystroke that would pass 255 or is not a digit: "256" keeps
    // "25", and "2a55" drops the letter to give "255".
    for (QLineEdit* edit : {page.IntervalEdit(), page.AddressEdit(), page.AlarmEdit()}) {
        edit->clear();
        QTest::keyClicks(edit, u"256"_s);
        QCOMPARE(edit->text(), u"25"_s);
        edit->clear();
        QTest::keyClicks(edit, u"2a55"_s);
        QCOMPARE(edit->text(), u"255"_s);
    }
    // "Computer time" follows the PC clock.
    page.ClockEdit()->setDateTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    page.ComputerTimeBox()->setChecked(true);
    QVERIFY(QTest::qWaitFor([&] { return page.ClockEdit()->date().year() > 2001; }, 3000));
    // Unchecked again, so the clock stops following the PC before the page is destroyed.
    page.ComputerTimeBox()->setChecked(false);
}

// The frame carries the year as year - 2000 in one byte of which the devices
// use 0 … 99: the picker offers nothing else, so every clock shown can be written.
void TestParamPages::clockPickerHoldsWhatTheFrameCarries()
{
    SimStation* station = StartStation(3);
    QVERIFY(station);
    CPrmHandlerwsDlg page(*f->frame, f->frame->Status(), f->frame->Comms());
    QDateTimeEdit* clock = page.ClockEdit();
    // The range 2000-01-01 00:00:00 to 2099-12-31 23:59:59 is exactly the years 0 … 99 of the
    // frame.
    QCOMPARE(clock->minimumDateTime(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    QCOMPARE(clock->maximumDateTime(), QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)));
    // Values outside the range are clamped into it, in either direction.
    clock->setDateTime(QDateTime(QDate(2150, 6, 1), QTime(12, 0)));
    QVERIFY(clock->date().year() <= 2099);
    clock->setDateTime(QDateTime(QDate(1999, 12, 31), QTime(23, 0)));
    QVERIFY(clock->date().year() >= 2000);
    // Typed past the last year, the picker keeps a year it can write.
    clock->setDateTime(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)));
    clock->setFocus();
    clock->setCurrentSection(QDateTimeEdit::YearSection);
    // Stepping the year up at the maximum leaves it at 2099 instead of moving past it.
    QTest::keyClick(clock, Qt::Key_Up);
    QCOMPARE(clock->date().year(), 2099);
    // A write at the largest date succeeds, and the station stores that date.
    page.OnWrite();
    QVERIFY(WaitForBoxes(1));
    QCOMPARE(station->paramWrites, 1);
    QCOMPARE(station->params.clock.date(), QDate(2099, 12, 31));
}

void TestParamPages::tabShowsOnePagePerKind()
{
    const struct {
        int type;
        int address;
    } stations[] = {{2, 3}, {9, 4}, {3, 5}, {4, 7}, {0, 8}, {6, 9}};
    for (const auto& s : stations) {
        CStationRecord record = CommFixture::Station(u"S%1"_s.arg(s.address), s.type, s.address, 1);
        QVERIFY(f->Add(record));
    }
    CParamCfgFormView view(*f->frame, f->frame->Status(), f->frame->Comms());
    view.resize(700, 400);
    view.show();
    view.ShowStationPage(1);
    ParamPage* b = view.ShownPage();
    QVERIFY(qobject_cast<CPrmAws16modbusDlg*>(b));
    view.ShowStationPage(2);
    // Switching between stations of the same kind reuses the page object instead of making a new
    // one.
    QCOMPARE(view.ShownPage(), b);
    view.ShowStationPage(1);
    QCOMPARE(view.ShownPage(), b);
    // The family C page does not exist until a station needs it.
    QVERIFY(!view.Page(CParamCfgFormView::kHandlerws));

    view.ShowStationPage(3);
    ParamPage* c = view.ShownPage();
    QVERIFY(qobject_cast<CPrmHandlerwsDlg*>(c));
    // Showing another kind hides the page shown before it.
    QVERIFY(b->isHidden());
    view.ShowStationPage(4);
    QCOMPARE(view.ShownPage(), c);
    // The reused page is filled from the newly chosen station, here address 7.
    QCOMPARE(c->AddressEdit()->text(), u"7"_s);
    // A page is always placed at (10, 10) inside the view.
    QCOMPARE(c->pos(), QPoint(10, 10));

    view.ShowStationPage(5); // type 0: nothing
    QVERIFY(!view.ShownPage());
    // An index with no station hides every page.
    view.ShowStationPage(99); // no such station
    QVERIFY(!view.ShownPage());
    CStationRecord rain;
    QVERIFY(f->frame->GetDeviceByIndex(6, rain));
    // A STATION_SELECT change reaches the same choice as ShowStationPage, here the rain page for
    // type 6.
    view.OnStationChanged(rain, STATION_SELECT);
    QVERIFY(qobject_cast<CPrmAutoRainDlg*>(view.ShownPage()));
}

void TestParamPages::hiddenTabMakesItsPageWhenShown()
{
    for (const auto& [type, address] : {std::pair{2, 3}, {3, 5}, {0, 8}}) {
        CStationRecord record = CommFixture::Station(u"S%1"_s.arg(address), type, address, 1);
        QVERIFY(f->Add(record));
    }
    QWidget tabs;
    tabs.resize(700, 400);
    // The view gets a parent and is hidden before the parent shows, like a tab not yet chosen.
    auto* view = new CParamCfgFormView(*f->frame, f->frame->Status(), f->frame->Comms(), &tabs);
    view->hide();
    tabs.show();
    CStationRecord station;
    // Changes behind another tab make nothing; the last one counts when the tab shows.
    QVERIFY(f->frame->GetDeviceByIndex(1, station));
    view->OnStationChanged(station, STATION_SELECT);
    QVERIFY(f->frame->GetDeviceByIndex(2, station));
    // Two changes arrive while the view is hidden; neither page is made, and the last one, station
    // 2 of type 3 at address 5, is what showing builds.
    view->OnStationChanged(station, STATION_MODIFY);
    QVERIFY(!view->Page(CParamCfgFormView::kAws16));
    QVERIFY(!view->Page(CParamCfgFormView::kHandlerws));
    view->show();
    ParamPage* page = view->ShownPage();
    QVERIFY(qobject_cast<CPrmHandlerwsDlg*>(page));
    QCOMPARE(page->AddressEdit()->text(), u"5"_s);
    // The family B page chosen first is never made, because its change was replaced before the
    // view was shown.
    QVERIFY(!view->Page(CParamCfgFormView::kAws16));

    // A station without a page, chosen while hidden, leaves none shown.
    view->hide();
    QVERIFY(f->frame->GetDeviceByIndex(3, station));
    view->OnStationChanged(station, STATION_SELECT);
    // The earlier page is not hidden until the view shows again.
    QVERIFY(!page->isHidden());
    view->show();
    QVERIFY(!view->ShownPage());
    // Shown again without a change, it keeps what it shows.
    QVERIFY(f->frame->GetDeviceByIndex(2, station));
    // Choosing station 2 while the view is shown brings the family C page back before the
    // hide-and-show.
    view->OnStationChanged(station, STATION_SELECT);
    view->hide();
    view->show();
    QCOMPARE(view->ShownPage(), page);
}

void TestParamPages::screenshots_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestParamPages::screenshots()
{
    QFETCH(int, language);
    const Session::Scope session(Session::WithLanguage(language));
    // The file names get a suffix for each language so the two rows do not overwrite each other.
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;
    CPrmAws16modbusDlg b(*f->frame, f->frame->Status(), f->frame->Comms());
    CPrmFsfxkardoDlg a(*f->frame, f->frame->Status(), f->frame->Comms());
    CPrmAutoRainDlg rain(*f->frame, f->frame->Status(), f->frame->Comms());
    CPrmHandlerwsDlg c(*f->frame, f->frame->Status(), f->frame->Comms());
    // Pairs each page with the base name of its screenshot file.
    const QList<QPair<ParamPage*, QString>> pages{
        {&b, u"param_aws16"_s}, {&a, u"param_fsfxkardo"_s}, {&rain, u"param_autorain"_s}, {&c, u"param_handlerws"_s}};
    for (const auto& [page, name] : pages) {
        // A fixed clock keeps the screenshots independent of the time the test runs.
        page->ClockEdit()->setDateTime(QDateTime(QDate(2024, 6, 30), QTime(12, 45, 7)));
        // Each page is at least 560 × 260, larger if its size hint asks for it.
        page->resize(page->sizeHint().expandedTo(QSize(560, 260)));
        page->show();
        QVERIFY(SaveScreenshot(page, name + suffix));
    }
}

// Registers the class with the test runner used by this project.
CORVANE_TEST(TestParamPages)
#include "tst_parampages.moc"
