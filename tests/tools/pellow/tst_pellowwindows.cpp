/*
 * Drives the Pellow serial-configuration dialog and main form against a simulated data unit. The
 * tests check what the controls show, which bytes reach the unit and which message boxes appear,
 * as recorded by RecordingMessageBox and read through count(), boxes() and last(). OpenMain
 * follows the program's start-up order: SerialConfig must accept before FrmMain opens the same
 * port, so every test that exchanges data goes through it. Each click on cmdRec or cmdSend is
 * followed by a wait for the session's exchangeEnded before results are read. The last case saves
 * grabbed images of each window.
 */
#include "RecordingMessageBox.h"
#include "TestRegistry.h"
#include "sim/SimDataUnit.h"

#include "tools/pellow/FrmMain.h"
#include "tools/pellow/SerialConfig.h"
#include "ui/GuiMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestPellowWindows : public QObject
{
    Q_OBJECT

private slots:
    void serialConfigWaitsForTheUnit();
    void serialConfigCancel();
    void readsIntoTheControls();
    void entryRules();
    void readValuesKeepEveryByte();
    void illegalSendShowsMessage();
    void defaultsPerTab();
    void screenshots();

private:
    // As the program runs: the start-up form puts the unit into its
    // configuration mode, then the main form opens on the same port. Null when
    // either fails.
    static std::unique_ptr<FrmMain> OpenMain(SimDataUnit& unit)
    {
        SerialConfig config;
        config.SetPace(10);
        config.Combo1()->setCurrentText(unit.SlavePath());
        QSignalSpy accepted(&config, &QDialog::accepted);
        config.Ok()->click();
        // accepted is awaited, not assumed: the dialog accepts only once its own wait on the unit
        // has finished, so a timeout here means no main form is built.
        if (!accepted.wait(5000))
            return nullptr;
        // The main form takes the port and baud the dialog reports after accepting, not the combo
        // text.
        auto main = std::make_unique<FrmMain>(config.PortName(), config.Baud());
        if (!main->PortOpen())
            return nullptr;
        QTest::qWait(50);
        return main;
    }
    // Sends a bare focus-out event, which is enough for the form to refill or clamp the box, as
    // entryRules shows; real focus is not moved, so the form need not be shown.
    static void Leave(QLineEdit* box)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
    }
    // Writes the grab as name.png into a screenshots folder next to the executable's folder,
    // creating the folder first; a failed save records a test failure through QVERIFY.
    static void Save(QWidget* w, const QString& name)
    {
        const QString folder = QCoreApplication::applicationDirPath() + u"/../screenshots"_s;
        QDir().mkpath(folder);
        QVERIFY(w->grab().save(folder + u'/' + name + u".png"_s));
    }
};

void TestPellowWindows::serialConfigWaitsForTheUnit()
{
    SimDataUnit unit;
    unit.SetConfigDelay(2);
    SerialConfig config;
    config.SetPace(20);
    // The dialog's defaults: COM1, 9600, and 12 baud choices in Combo2.
    QCOMPARE(config.Combo1()->currentText(), u"COM1"_s);
    QCOMPARE(config.Combo2()->currentText(), u"9600"_s);
    QCOMPARE(config.Combo2()->count(), 12);
    config.Combo1()->setCurrentText(unit.SlavePath());
    config.Combo2()->setCurrentText(u"19200"_s);
    QSignalSpy accepted(&config, &QDialog::accepted);
    config.Ok()->click();
    // Checked straight after the click: OK stays disabled while the dialog is waiting on the unit.
    QVERIFY(!config.Ok()->isEnabled());
    QVERIFY(accepted.wait(5000));
    QCOMPARE(config.PortName(), unit.SlavePath());
    QCOMPARE(config.Baud(), 19200);
    // The whole byte stream the unit received is compared, so any extra or repeated request would
    // fail here.
    QCOMPARE(unit.Received(), QByteArray::fromHex("636363"));
}

void TestPellowWindows::serialConfigCancel()
{
    SimDataUnit unit;
    // A delay this large keeps the unit from answering for the whole test, so the dialog is still
    // waiting when Cancel is pressed.
    unit.SetConfigDelay(100000);
    SerialConfig config;
    config.SetPace(10);
    config.Combo1()->setCurrentText(unit.SlavePath());
    QSignalSpy rejected(&config, &QDialog::rejected);
    config.Ok()->click();
    QTest::qWait(60);
    config.Cancel()->click();
    QCOMPARE(rejected.size(), 1);
    // The count taken right after Cancel is the baseline; no growth over another 60 ms shows the
    // requests stopped.
    const qsizetype sent = unit.Received().size();
    QTest::qWait(60);
    QCOMPARE(unit.Received().size(), sent); // no more requests

    // A port that does not exist: a message, and OK may be pressed again.
    RecordingMessageBox boxes;
    SerialConfig missing;
    missing.Combo1()->setCurrentText(u"/dev/does-not-exist"_s);
    missing.Ok()->click();
    // Exactly one box and OK enabled again: a failed open leaves the dialog ready for another
    // choice of port.
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.last().text.startsWith(u"无法打开串口："_s));
    QVERIFY(missing.Ok()->isEnabled());
}

void TestPellowWindows::readsIntoTheControls()
{
    SimDataUnit unit;
    RecordingMessageBox boxes;
    const std::unique_ptr<FrmMain> opened = OpenMain(unit);
    QVERIFY(opened);
    FrmMain& main = *opened;
    QCOMPARE(main.windowTitle(), u"Pellow - 参数配置"_s);

    // One spy serves all three exchanges below; each wait returns on the next exchangeEnded.
    QSignalSpy ended(&main.Session(), &DtuSession::exchangeEnded);
    main.cmdRec[1]->click();
    QVERIFY(ended.wait(3000));
    QCOMPARE(main.Text1[4]->text(), u"dtu.example.net"_s);
    QCOMPARE(main.Text4[0]->text(), u"10"_s);
    QCOMPARE(main.Combo2->currentText(), u"TCP"_s);
    QCOMPARE(main.Combo1->currentIndex(), 5);
    QVERIFY(main.Option1->isChecked());
    QCOMPARE(boxes.last().text, u"接收数据成功！"_s);

    // Block 2 with byte 39 = 0 clears Check1.
    QByteArray b2 = SimDataUnit::DefaultBlock(2);
    // Only byte 39 is changed, so all other fields keep their defaults and Check1's state depends
    // on that byte alone.
    b2[39] = 0;
    unit.SetBlock(2, b2);
    // Checked first so that the read has to clear it; an unchecked start would prove nothing.
    main.Check1->setChecked(true);
    main.cmdRec[2]->click();
    QVERIFY(ended.wait(3000));
    QVERIFY(!main.Check1->isChecked());
    QCOMPARE(main.Text2[6]->text(), u"CMNET"_s);

    // Written back as shown, after the question.
    main.Text1[1]->setText(u"40000"_s);
    main.cmdSend[1]->click();
    QVERIFY(ended.wait(3000));
    QCOMPARE(boxes.last().text, u"发送数据成功！"_s);
    // 40000 is 0x9C40, so it lands at offsets 38 and 39 of block 1 low byte first: 40 9c.
    QCOMPARE(unit.Block(1).mid(38, 2), QByteArray::fromHex("409c"));
}

void TestPellowWindows::entryRules()
{
    RecordingMessageBox boxes;
    // A port that cannot exist: only key handling and focus-out rules are tested, with no
    // exchange.
    FrmMain main(u"/dev/does-not-exist"_s, 9600);
    QLineEdit* port = main.Text1[1];
    port->setText(u"12"_s);
    // The port box refuses a letter but takes digits and Backspace.
    QTest::keyClick(port, Qt::Key_A);
    QCOMPARE(port->text(), u"12"_s);
    QTest::keyClick(port, Qt::Key_3);
    QCOMPARE(port->text(), u"123"_s);
    QTest::keyClick(port, Qt::Key_Backspace);
    QCOMPARE(port->text(), u"12"_s);
    QTest::keyClick(main.Text4[0], Qt::Key_A); // address boxes take any key
    QVERIFY(main.Text4[0]->text().endsWith(u'a'));

    main.Text1[2]->clear();
    Leave(main.Text1[2]);
    // An emptied box gets 10 back on leaving, and out-of-range values are clamped: 0 becomes 1,
    // 70000 becomes 65535, 5000 becomes 3600.
    QCOMPARE(main.Text1[2]->text(), u"10"_s);
    main.Text1[3]->setText(u"0"_s);
    Leave(main.Text1[3]);
    QCOMPARE(main.Text1[3]->text(), u"1"_s);
    port->setMaxLength(6); // typed past the box limit only in this test
    port->setText(u"70000"_s);
    Leave(port);
    QCOMPARE(port->text(), u"65535"_s);
    main.Text2[4]->setText(u"5000"_s);
    Leave(main.Text2[4]);
    QCOMPARE(main.Text2[4]->text(), u"3600"_s);
    main.Text3->setText(u"0"_s);
    Leave(main.Text3);
    QCOMPARE(main.Text3->text(), u"1"_s);
    QCOMPARE(main.Text1[1]->maxLength(), 6);
    // The other boxes keep the limits the form gives them: 4, 30 and 10 characters.
    QCOMPARE(main.Text1[3]->maxLength(), 4);
    QCOMPARE(main.Text1[4]->maxLength(), 30);
    QCOMPARE(main.Text2[3]->maxLength(), 10);
}

void TestPellowWindows::readValuesKeepEveryByte()
{
    SimDataUnit unit;
    RecordingMessageBox boxes;
    // Fields filled to the bytes the blocks give them, beyond the typing limits
    // of the boxes (domain 30 of 32, heartbeat 10 of 12).
    QByteArray b1 = SimDataUnit::DefaultBlock(1);
    const QByteArray domain("station-07.weather.example.cn.xyz");
    QCOMPARE(domain.size(), 33);
    // The name is 33 bytes so truncation is visible: the 32-byte field gets the first 32, while
    // the box's typing limit is 30.
    b1.replace(2, 32, domain.left(32));
    QByteArray b2 = SimDataUnit::DefaultBlock(2);
    // Twelve bytes at offset 10 fill the heartbeat field exactly.
    b2.replace(10, 12, QByteArray("beat-0123456"));
    unit.SetBlock(1, b1);
    unit.SetBlock(2, b2);
    const std::unique_ptr<FrmMain> opened = OpenMain(unit);
    QVERIFY(opened);
    FrmMain& main = *opened;
    QSignalSpy ended(&main.Session(), &DtuSession::exchangeEnded);
    for (int n = 1; n <= 2; ++n) {
        // cmdRec and cmdSend are indexed from 1, so n = 1 and 2 pick the buttons of blocks 1 and
        // 2.
        main.cmdRec[size_t(n)]->click();
        QVERIFY(ended.wait(3000));
    }
    QCOMPARE(main.Text1[4]->text(), QString::fromLatin1(domain.left(32)));
    QCOMPARE(main.Text2[3]->text(), u"beat-0123456"_s);

    // Sent back unchanged: the unit holds the very bytes it gave.
    unit.SetBlock(1, SimDataUnit::DefaultBlock(1));
    unit.SetBlock(2, SimDataUnit::DefaultBlock(2));
    for (int n = 1; n <= 2; ++n) {
        main.cmdSend[size_t(n)]->click();
        QVERIFY(ended.wait(3000));
        QCOMPARE(boxes.last().text, u"发送数据成功！"_s);
    }
    QCOMPARE(unit.Block(1).toHex(), b1.toHex());
    QCOMPARE(unit.Block(2).toHex(), b2.toHex());

    // Typing never grows a field past its limit or past what it holds.
    main.Text2[3]->setFocus();
    main.Text2[3]->end(false);
    // Holding 12 characters, two past the limit of 10, the box refuses one more key.
    QTest::keyClick(main.Text2[3], Qt::Key_X);
    QCOMPARE(main.Text2[3]->text(), u"beat-0123456"_s);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(main.Text2[3], Qt::Key_Backspace);
    // Four Backspaces leave 8 characters, so only "ab" of "abcd" fits under the limit of 10.
    QTest::keyClicks(main.Text2[3], u"abcd"_s);
    QCOMPARE(main.Text2[3]->text(), u"beat-012"_s + u"ab"_s);
    main.Text1[4]->clear();
    // Typing all 33 bytes into the cleared domain box keeps only the first 30.
    QTest::keyClicks(main.Text1[4], QString::fromLatin1(domain));
    QCOMPARE(main.Text1[4]->text(), QString::fromLatin1(domain.left(30)));
}

void TestPellowWindows::illegalSendShowsMessage()
{
    SimDataUnit unit;
    RecordingMessageBox boxes;
    FrmMain main(unit.SlavePath(), 9600);
    main.Text4[1]->setText(u"300"_s);
    main.cmdSend[1]->click();
    // 300 in Text4[1] is refused only after the confirmation question, so two boxes appear: the
    // question, then the refusal.
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.boxes()[0].text, u"确定要修改DTU参数吗？"_s);
    QCOMPARE(boxes.boxes()[0].caption, u"注意："_s);
    QCOMPARE(boxes.last().text, u"发送的数据非法，请检查后重新发送！"_s);
    QCOMPARE(boxes.last().caption, u"提示："_s);
    // "abc" in an address box is the byte 0 and legal.
    main.Text4[1]->setText(u"abc"_s);
    // With the address now legal, the 17-character Text7 alone makes the send refused.
    main.Text7->setText(u"12345678901234567"_s);
    main.cmdSend[1]->click();
    QCOMPARE(boxes.last().text, u"发送的数据非法，请检查后重新发送！"_s);
    QTest::qWait(50);
    // After a pause the unit still has received nothing, so a refused send never reaches the port.
    QVERIFY(unit.Received().isEmpty());
}

void TestPellowWindows::defaultsPerTab()
{
    RecordingMessageBox boxes;
    FrmMain main(u"/dev/does-not-exist"_s, 9600);
    main.Text1[1]->setText(u"1"_s);
    main.Text2[4]->setText(u"99"_s);
    main.Command1->click();
    // Command1 resets Text1[1] to 2001 and leaves Text2[4]; Command2 below resets Text2[4] to 40
    // and leaves Text1[1].
    QCOMPARE(main.Text1[1]->text(), u"2001"_s);
    QCOMPARE(main.Text2[4]->text(), u"99"_s);
    main.Text1[1]->setText(u"1"_s);
    main.Command2->click();
    QCOMPARE(main.Text2[4]->text(), u"40"_s);
    QCOMPARE(main.Text1[1]->text(), u"1"_s);
}

void TestPellowWindows::screenshots()
{
    RecordingMessageBox boxes;
    SerialConfig config;
    config.show();
    // Each window is waited on until exposed before it is grabbed, so the image holds painted
    // content.
    QVERIFY(QTest::qWaitForWindowExposed(&config));
    Save(&config, u"pellow_serialconfig_zh"_s);
    FrmMain main(u"/dev/does-not-exist"_s, 9600);
    main.resize(main.sizeHint());
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    Save(&main, u"pellow_basic_zh"_s);
    // Switching SSTab1 to index 1 before the next save captures the other tab page.
    main.SSTab1->setCurrentIndex(1);
    Save(&main, u"pellow_advanced_zh"_s);

    // The question before a write and the notice of a unit that stays silent.
    const std::pair<unsigned, const char*> shown[] = {{MB_OKCANCEL | MB_ICONQUESTION, "question"},
                                                      {MB_OK | MB_ICONINFORMATION, "noreply"}};
    const QString texts[] = {u"确定要修改DTU参数吗？"_s, u"DTU没有应答，请检查连接和串口设置后重试！"_s};
    const QString titles[] = {u"注意："_s, u"提示："_s};
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<QMessageBox> box(GuiMessageBox::CreateBox(texts[i], titles[i], shown[i].first));
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        Save(box.get(), u"pellow_"_s + QLatin1String(shown[i].second) + u"_zh"_s);
    }
}

CORVANE_TEST(TestPellowWindows)
#include "tst_pellowwindows.moc"
