/*
 * Registers the Keswyn module once into a class registry file inside a temporary directory, then
 * creates ControlSite instances by ProgID through that registry. One test checks that the site's
 * grabbed pixels equal an off-screen render of a local control, both before and after dispatch
 * calls change its state. The other checks that an unregistered ProgID leaves the site without a
 * control, yet still paintable.
 */
#include "ControlsFixture.h"
#include "TestRegistry.h"

#include "controls/keswyn/KeswynCtrl.h"
#include "core/controls/ControlRegistrar.h"
#include "host/controls/ControlSite.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// A window's control site: created by ProgID through the class registry,
// painted by the control, repainted when a dispatch call changes it.
class TestControlSite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void paintsTheControl();
    void unregisteredClassLeavesTheSiteEmpty();

private:
    QTemporaryDir m_dir;
    QString m_registry;
};

void TestControlSite::initTestCase()
{
    m_registry = m_dir.filePath(u"classes.reg"_s);
    // The registry file sits in m_dir, so it lasts for the whole test case; only Keswyn is written
    // to it, which the last test relies on.
    QCOMPARE(ControlRegistrar::RunEntryPoint(ControlModulePath(u"Keswyn"_s), m_registry, false), ComResult::S_OK);
}

void TestControlSite::paintsTheControl()
{
    ControlSite site;
    QCOMPARE(site.CreateControl(u"KESWYN.KeswynCtrl.1"_s, ControlFactory(m_registry)), ComResult::S_OK);
    QVERIFY(site.Control());
    site.resize(200, 300);
    site.show();
    QVERIFY(QTest::qWaitForWindowExposed(&site));

    CKeswynCtrl local(TestModule(u"keswyn"_s));
    // Both images are converted to RGB32 so that a format or alpha difference alone does not fail
    // the comparison.
    QCOMPARE(site.grab().toImage().convertToFormat(QImage::Format_RGB32),
             RenderControl(local, QSize(200, 300)).convertToFormat(QImage::Format_RGB32));

    // A dispatch call repaints the site with the new state.
    QCOMPARE(site.Control()->Invoke(u"SetRange"_s, {0, 50}), ComResult::S_OK);
    QCOMPARE(site.Control()->Invoke(u"SetValue"_s, {25, QString()}), ComResult::S_OK);
    // The same calls go to the local control, so both have matching state for the second
    // comparison.
    local.SetRange(0, 50);
    local.SetValue(25, QString());
    // Runs the event loop briefly so the site can process its repaint before it is grabbed.
    QTest::qWait(20);
    QCOMPARE(site.grab().toImage().convertToFormat(QImage::Format_RGB32),
             RenderControl(local, QSize(200, 300)).convertToFormat(QImage::Format_RGB32));
}

void TestControlSite::unregisteredClassLeavesTheSiteEmpty()
{
    ControlSite site;
    // Dunmarl was never registered in m_registry, so creation fails with REGDB_E_CLASSNOTREG.
    QCOMPARE(site.CreateControl(u"DUNMARL.DunmarlCtrl.1"_s, ControlFactory(m_registry)), ComResult::REGDB_E_CLASSNOTREG);
    QVERIFY(!site.Control());
    site.resize(50, 50);
    // A site with no control still produces a non-null grab at its size.
    QVERIFY(!site.grab().isNull());
}

CORVANE_TEST(TestControlSite)
#include "tst_site.moc"
