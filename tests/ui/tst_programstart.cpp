/*
 * Tests DisplayOf, which tells from a platform name and whether X11 and Wayland displays are named
 * what kind of display windows get. In these rows an empty platform gives a screen if either
 * display is named, offscreen and minimal are unseen whatever the displays, xcb and wayland need
 * their own display, a list split by ; takes its first usable entry, and linuxfb gives a screen
 * with no display named.
 */
#include "TestRegistry.h"

#include "ui/ProgramStart.h"

#include <QTest>

using namespace Qt::StringLiterals;
using ProgramStart::DisplayKind;

// Where a program's windows would appear, from the platform asked for and the
// displays the environment names.
class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void displayOf_data();
    void displayOf();
};

void TestProgramStart::displayOf_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("x11");
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<int>("display");
    // Stores the enum as int so the data column and the comparison in displayOf use a plain type.
    const auto row = [](const char* name, const QString& platform, bool x11, bool wayland, DisplayKind d) {
        QTest::newRow(name) << platform << x11 << wayland << int(d);
    };
    row("desktop session", QString(), true, false, DisplayKind::Screen);
    row("Wayland session", QString(), false, true, DisplayKind::Screen);
    row("cron, service, ssh", QString(), false, false, DisplayKind::None);
    row("offscreen", u"offscreen"_s, true, true, DisplayKind::Unseen);
    // Options after the colon leave the kind unchanged.
    row("offscreen with options", u"offscreen:enable_fonts"_s, false, false, DisplayKind::Unseen);
    row("minimal", u"minimal"_s, true, false, DisplayKind::Unseen);
    row("xcb without an X server", u"xcb"_s, false, true, DisplayKind::None);
    row("xcb", u"xcb"_s, true, false, DisplayKind::Screen);
    row("wayland without a compositor", u"wayland"_s, true, false, DisplayKind::None);
    row("first of a list that works", u"wayland;xcb"_s, true, false, DisplayKind::Screen);
    row("list of none that works", u"wayland-egl;xcb"_s, false, false, DisplayKind::None);
    // No X11 display is named, so xcb is unusable and the list falls to offscreen, which is
    // unseen.
    row("list falling back to offscreen", u"xcb;offscreen"_s, false, false, DisplayKind::Unseen);
    row("a framebuffer", u"linuxfb"_s, false, false, DisplayKind::Screen);
}

void TestProgramStart::displayOf()
{
    QFETCH(QString, platform);
    QFETCH(bool, x11);
    QFETCH(bool, wayland);
    QFETCH(int, display);
    QCOMPARE(int(ProgramStart::DisplayOf(platform, x11, wayland)), display);
}

CORVANE_TEST(TestProgramStart)
#include "tst_programstart.moc"
