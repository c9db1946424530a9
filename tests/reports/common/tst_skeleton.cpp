/*
 * Tests the print transform that maps report coordinates to printer pixels and its identity result
 * for empty sizes. Also tests how lock-key state is read from LED brightness files under a given
 * directory, and that Qt's own dialog texts switch with ApplyLanguage. Each check is a private
 * slot, and the class is registered with the shared test runner at the end.
 */
#include "TestRegistry.h"

#include "reports/common/LockIndicators.h"
#include "reports/common/PrintTransform.h"
#include "reports/common/ReportApp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using reports::LockKey;

// The print transform of both report programs and the lock-key lights of their
// status bar.
class TestReportSkeleton : public QObject
{
    Q_OBJECT

private slots:
    void printTransform_data();
    void printTransform();
    void printTransformOfEmptySizes();
    void lockKeys();
    void qtDialogsFollowTheLanguage();
};

// Each row gives a report extent, the printer's printable size, a logical point and the device
// point it must map to.
void TestReportSkeleton::printTransform_data()
{
    QTest::addColumn<QSize>("extent");
    QTest::addColumn<QSize>("printable");
    QTest::addColumn<QPointF>("logical");
    QTest::addColumn<QPointF>("device");
    // A4 landscape at 1200 dpi, printable area 13350 x 9499 pixels.
    QTest::newRow("cover, far corner") << QSize(850, 646) << QSize(13350, 9499) << QPointF(850, 646)
                                       << QPointF(13350, 9499);
    // The scale is 8500/850 = 10 across and 3230/646 = 5 down, so (25,25) maps to (250,125). Each
    // axis is scaled by its own factor.
    QTest::newRow("cover, page corner") << QSize(850, 646) << QSize(8500, 3230) << QPointF(25, 25)
                                        << QPointF(250, 125);
    // Here x shrinks by 820/1640 = 0.5 while y grows by 1840/920 = 2, so (1640,460) maps to
    // (820,920).
    QTest::newRow("table, each way on its own") << QSize(1640, 920) << QSize(820, 1840) << QPointF(1640, 460)
                                                << QPointF(820, 920);
}

void TestReportSkeleton::printTransform()
{
    QFETCH(QSize, extent);
    QFETCH(QSize, printable);
    QFETCH(QPointF, logical);
    QFETCH(QPointF, device);
    const QPointF mapped = reports::PrintTransform(extent, printable).map(logical);
    // The points are compared within 1e-6 because the mapping is floating point. The failure
    // message prints the point actually produced.
    QVERIFY2(qAbs(mapped.x() - device.x()) < 1e-6 && qAbs(mapped.y() - device.y()) < 1e-6,
             qPrintable(u"%1,%2"_s.arg(mapped.x()).arg(mapped.y())));
}

void TestReportSkeleton::printTransformOfEmptySizes()
{
    // An empty extent or a zero printable dimension must give the identity, so no scale is formed
    // from a zero size.
    QVERIFY(reports::PrintTransform(QSize(), QSize(100, 100)).isIdentity());
    QVERIFY(reports::PrintTransform(QSize(850, 646), QSize(0, 100)).isIdentity());
}

void TestReportSkeleton::lockKeys()
{
    // LockKeyOn takes the directory to scan, so the test builds a fake tree of <name>/brightness
    // files in a temporary directory.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto led = [&](const QString& name, const QByteArray& brightness) {
        QVERIFY(QDir(dir.path()).mkpath(name));
        QFile file(dir.filePath(name + u"/brightness"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(brightness);
    };
    // With no LED folders yet, Caps reads as off.
    QVERIFY(!reports::LockKeyOn(LockKey::Caps, dir.path()));
    led(u"input3::capslock"_s, "0\n");
    // One capslock LED reads 0 and another reads 1, and Caps is expected on, so one lit LED of a
    // kind is enough.
    led(u"input7::capslock"_s, "1\n");
    led(u"input3::numlock"_s, "0\n");
    // Unparsable brightness must read as off, as must the numlock LED at 0.
    led(u"input3::scrolllock"_s, "garbage\n");
    QVERIFY(reports::LockKeyOn(LockKey::Caps, dir.path()));
    QVERIFY(!reports::LockKeyOn(LockKey::Num, dir.path()));
    QVERIFY(!reports::LockKeyOn(LockKey::Scroll, dir.path()));
}

void TestReportSkeleton::qtDialogsFollowTheLanguage()
{
    // Looks up the string in the QPrintPreviewDialog translation context, so this checks that
    // ApplyLanguage loads Qt's own translations.
    const auto previewTitle = [] { return QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"); };
    reports::ReportApp::ApplyLanguage(0);
    QCOMPARE(previewTitle(), u"打印预览"_s);
    // Language 1 switches back, leaving the untranslated English title.
    reports::ReportApp::ApplyLanguage(1);
    QCOMPARE(previewTitle(), u"Print Preview"_s);
}

// Registers the class with the shared runner. The moc include supplies the Q_OBJECT code for a
// class defined in a .cpp file.
CORVANE_TEST(TestReportSkeleton)
#include "tst_skeleton.moc"
