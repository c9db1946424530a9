/*
 * Shows the alarm pop-up with fixed texts and the XML output dialog in each language, checks that
 * no single-line label is narrower than its text and that the pop-up's top strip is coloured, then
 * saves both as screenshots named with a _zh or _en suffix.
 */
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "host/monitor/DlgPopAlarmNew.h"
#include "host/monitor/XmlOutDlg.h"
#include "host/shell/CorvaneApp.h"
#include "core/common/ResStrings.h"

#include <QImage>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

// The alarm pop-up and the XML output settings at real size, in both
// languages, into build/screenshots; every text line must fit its label.
class TestMonitorShots : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void windows_data();
    void windows();
};

void TestMonitorShots::cleanup()
{
    // Puts both the session and the applied texts back to language 0 after each row.
    Session::Set(Session::WithLanguage(0));
    CCorvaneApp::ApplyLanguage(0);
}

void TestMonitorShots::windows_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestMonitorShots::windows()
{
    QFETCH(int, language);
    ShellFixture fixture;
    QVERIFY(fixture.isValid());
    const Session::Scope session(Session::WithLanguage(language));
    CCorvaneApp::ApplyLanguage(language);
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;

    CDlgPopAlarmNew popup;
    popup.m_texts = AlarmPopupTexts{language == 0 ? u"东山观测站"_s : u"East hill station"_s,
                                    language == 0 ? u"空气温度"_s : u"Air temperature"_s,
                                    u"2024-05-17 08:30:00"_s, 41.5, 30.0, -10.0, u"℃"_s, 1};
    popup.UpdateTexts();
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    // Labels that wrap are skipped; every other label with text must be at least as wide as its
    // size hint.
    for (QLabel* label : popup.findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && !label->wordWrap())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }
    // The coloured strip runs along the top edge.
    const QImage shot = popup.grab().toImage();
    // Near the left end of the strip blue outweighs red, and near the right end red is above 200.
    QCOMPARE(QColor(shot.pixel(2, 3)).blue() > QColor(shot.pixel(2, 3)).red(), true);
    QVERIFY(QColor(shot.pixel(shot.width() - 3, 3)).red() > 200);
    QVERIFY(SaveScreenshot(shot, u"popalarm"_s + suffix));

    CXmlOutDlg dlg(fixture.app().folder());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(SaveScreenshot(&dlg, u"xmlout"_s + suffix));
}

CORVANE_TEST(TestMonitorShots)
#include "tst_monitorshots.moc"
