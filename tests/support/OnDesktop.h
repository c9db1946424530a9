#pragma once

#include <QDeadlineTimer>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QString>

// A virtual X server of the size asked for with a window manager on it, for
// programs that a test shows as on an operator's screen; both go with it.
class VirtualDesktop
{
public:
    VirtualDesktop() = default;
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;

    // Returns once the window manager manages the screen; false with `error`
    // when a program is missing (`missing` then true) or did not start by
    // `deadline`.
    bool Start(QSize screen, const QDeadlineTimer& deadline, QString* error, bool* missing = nullptr);
    const QString& Display() const { return m_display; }
    // This process's environment, with the desktop's display.
    QProcessEnvironment Environment() const;

private:
    QProcess m_server;
    QProcess m_manager;
    QString m_display;
};

// Tests of what a window manager decides (which window lies above which, where
// a click lands) cannot run offscreen: such a test runs once more on a
// desktop of its own, a virtual X server of the size asked for with a window
// manager on it, with Qt on X. The click goes through the X server like an
// operator's, to whatever window lies on top there.
namespace OnDesktop {

enum class Desktop {
    Here,     // this process runs on such a desktop: the caller goes on
    RanAgain, // it ran the test function again on a desktop; `error` says how that failed
    Cannot    // no X server or window manager to start: the caller skips and says why in `error`
};

// `function` runs again with the row of its data at hand only.
Desktop HereOrRunAgain(const QString& testClass, const QString& function, QSize screen, int wholeMs,
                       QString* error);

// A left click at a point of the screen, as the operator's mouse makes it.
// False when the click could not be made.
bool ClickAt(QPoint global);

} // namespace OnDesktop

// At the top of a test function that needs a window manager: it goes on on a
// desktop of `width` × `height`, or runs once more on one (the row of its data
// at hand only), for at most `wholeMs`, and ends with that run's outcome; or
// it skips.
#define CORVANE_ON_DESKTOP(width, height, wholeMs)                                                           \
    do {                                                                                                     \
        QString desktopError;                                                                                \
        const OnDesktop::Desktop desktop = OnDesktop::HereOrRunAgain(                                        \
            QString::fromLatin1(metaObject()->className()), QString::fromLatin1(__func__),                   \
            QSize((width), (height)), (wholeMs), &desktopError);                                             \
        if (desktop == OnDesktop::Desktop::Cannot)                                                           \
            QSKIP(qPrintable(desktopError));                                                                 \
        if (desktop == OnDesktop::Desktop::RanAgain) {                                                       \
            QVERIFY2(desktopError.isEmpty(), qPrintable(desktopError));                                      \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)
