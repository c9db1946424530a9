#include "ui/ProgramStart.h"

#include "ui/UiTexts.h"
#include "core/common/ResStrings.h"

#include <QApplication>
#include <QBuffer>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

using namespace Qt::StringLiterals;

namespace ProgramStart {

void PreferXcb()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

DisplayKind DisplayOf(const QString& platform, bool x11, bool wayland)
{
    if (platform.isEmpty())
        return x11 || wayland ? DisplayKind::Screen : DisplayKind::None;
    // Qt takes the first of the list that it can start.
    for (const QString& entry : platform.split(u';', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u':', 0, 0).trimmed();
        if (name == u"offscreen"_s || name == u"minimal"_s)
            return DisplayKind::Unseen;
        if (name == u"xcb"_s) {
            if (x11)
                return DisplayKind::Screen;
        } else if (name.startsWith(u"wayland"_s)) {
            if (wayland)
                return DisplayKind::Screen;
        } else {
            return DisplayKind::Screen;   // a framebuffer, VNC, EGL: its own screen
        }
    }
    return DisplayKind::None;
}

DisplayKind CurrentDisplay()
{
    return DisplayOf(qEnvironmentVariable("QT_QPA_PLATFORM"), !qEnvironmentVariableIsEmpty("DISPLAY"),
                     !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

void ApplyLanguage(int language)
{
    const QLocale locale = language == 0 ? QLocale(QLocale::Chinese, QLocale::China)
                                         : QLocale(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(locale);
    // Qt's own dialogs (file and folder choosers, printing, colours, the
    // buttons of its boxes) speak the chosen language too, not the system's.
    static std::unique_ptr<QTranslator> qtTexts;
    if (qtTexts) {
        QCoreApplication::removeTranslator(qtTexts.get());
        qtTexts.reset();
    }
    if (language == 0) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(locale, u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator.get());
            qtTexts = std::move(translator);
        }
    }
    QApplication::setFont(ProgramFont());
}

QFont ProgramFont()
{
    QFont font = QApplication::font();
    font.setFamilies({u"Noto Sans CJK SC"_s, u"Noto Sans"_s, u"DejaVu Sans"_s});
    font.setPixelSize(12);
    return font;
}

Preparation::Preparation(QFuture<void> busRun, QFuture<void> fontsRun, QFuture<void> filesRun)
    : bus(std::move(busRun)), fonts(std::move(fontsRun)), files(std::move(filesRun))
{
}

Preparation::~Preparation()
{
    bus.waitForFinished();
    fonts.waitForFinished();
    files.waitForFinished();
}

Preparation PrepareInBackground(std::function<void()> more)
{
    const auto bus = [] {
        // The connection is the process's own, kept by Qt's bus thread; a
        // later caller on the GUI thread finds it made, or waits for it.
        QDBusConnection::sessionBus();
    };
    const auto fonts = [] {
        // Only the configuration and the list: faces loaded here would stay in
        // this thread's font cache, and loading them holds the database's lock
        // the GUI thread wants.
        QFontDatabase::families();
    };
    const auto files = [module = ResStringModule(), more = std::move(more)] {
        LoadModuleString(module, 0, 0);
        // Any dialog does: the first read loads the module's whole table.
        constexpr int kAnyDialog = 0;
        UiTexts::DialogText(module, kAnyDialog, UiTexts::kCaption, 0);
        // A picture's format is found by asking every plug-in; Qt gives the
        // plug-in objects to the main thread.
        QByteArray header("\x89PNG\r\n\x1a\n", 8);
        QBuffer bytes(&header);
        QImageReader(&bytes).format();
        if (more)
            more();
    };
    return Preparation(QtConcurrent::run(bus), QtConcurrent::run(fonts), QtConcurrent::run(files));
}

} // namespace ProgramStart
