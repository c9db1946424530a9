/*
 * Gives the report programs' tests screenshots, pixel probes, synthetic typing and PDF page
 * counts. MakeFrame and SetLanguage prepare windows. SavePreviewAndAbout then opens each printing
 * dialog of a frame in turn, pumps events so the dialog paints, and grabs it through
 * SaveScreenshot, which writes PNG files to a screenshots folder beside the binaries. DarkAt,
 * BlankAround and NotBlank read grabbed images back to check what was drawn.
 */
#include "ReportTestSupport.h"

#include "reports/common/AboutDlg.h"
#include "reports/common/MainFrame.h"
#include "reports/common/ReportApp.h"
#include "reports/common/ReportScrollView.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// cleanPath removes the "..", so an application directory of /b/bin gives /b/screenshots.
QString ScreenshotFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../screenshots"_s);
}

// A pixel counts as dark only when its grey level is below 128 and its alpha is above 128, so a
// transparent black pixel is not dark.
bool Dark(QRgb pixel)
{
    return qGray(pixel) < 128 && qAlpha(pixel) > 128;
}

} // namespace

namespace reporttest {

std::unique_ptr<reports::CMainFrame> MakeFrame(reports::ReportScrollView* view, QSize size)
{
    auto frame = std::make_unique<reports::CMainFrame>(view);
    frame->resize(size);
    // The initial update comes before show, and processEvents then lets the frame lay out and
    // paint before callers grab it.
    frame->View()->OnInitialUpdate();
    frame->show();
    QCoreApplication::processEvents();
    return frame;
}

void SetLanguage(int language)
{
    // Sets both the session's language and the application's translations, so texts built
    // afterwards from either source agree.
    Session::Set(Session::WithLanguage(language));
    reports::ReportApp::ApplyLanguage(language);
}

bool SavePreviewAndAbout(reports::CMainFrame& frame, const QString& program, const QString& suffix)
{
    // The preview dialog returned by the frame is owned here and is deleted when this unique_ptr
    // leaves scope, after it has been closed.
    std::unique_ptr<QPrintPreviewDialog> preview(frame.CreatePreview());
    preview->resize(1200, 800);
    preview->show();
    QCoreApplication::processEvents();
    // Each result is kept and the dialog is closed before the next one opens, so one failed
    // picture does not stop the others from being taken.
    const bool previewSaved = SaveScreenshot(preview.get(), program + u"_preview"_s + suffix);
    preview->close();

    QPrintDialog print(frame.Printer(), &frame);
    print.setMinMax(1, 1);
    print.show();
    QCoreApplication::processEvents();
    const bool printSaved = SaveScreenshot(&print, program + u"_print"_s + suffix);
    print.close();

    QPageSetupDialog setup(frame.Printer(), &frame);
    setup.show();
    QCoreApplication::processEvents();
    const bool setupSaved = SaveScreenshot(&setup, program + u"_pagesetup"_s + suffix);
    setup.close();

    reports::CAboutDlg about(&frame);
    about.show();
    // The About picture is taken first in this expression, and the function is true only when all
    // four pictures were saved.
    return SaveScreenshot(&about, program + u"_about"_s + suffix) && previewSaved && printSaved && setupSaved;
}

bool SaveScreenshot(const QImage& image, const QString& name)
{
    // mkpath creates the folder and any missing parents, and it also succeeds when the folder
    // already exists.
    QDir().mkpath(ScreenshotFolder());
    // A null image is refused before any save. The format follows the suffix, so the name x_about
    // gives <folder>/x_about.png.
    return !image.isNull() && image.save(ScreenshotFolder() + u'/' + name + u".png"_s);
}

bool SaveScreenshot(QWidget* widget, const QString& name)
{
    // grab renders the widget and its children into a pixmap, which is converted to an image for
    // saving.
    return SaveScreenshot(widget->grab().toImage(), name);
}

// Searches the square of side 2*slack+1 centred on the point: slack 0 checks the point alone and
// slack 2 checks a 5x5 block. Points outside the image are skipped, so a probe near an edge sees
// only the part inside.
bool DarkAt(const QImage& image, QPoint point, int slack)
{
    for (int dy = -slack; dy <= slack; ++dy) {
        for (int dx = -slack; dx <= slack; ++dx) {
            const QPoint p = point + QPoint(dx, dy);
            if (image.valid(p) && Dark(image.pixel(p)))
                return true;
        }
    }
    return false;
}

bool BlankAround(const QImage& image, QPoint point, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = point + QPoint(dx, dy);
            // Unlike DarkAt, a point outside the image makes the result false, and so does any
            // grey level below 200. Grey levels from 128 to 199 are therefore neither dark nor
            // blank.
            if (!image.valid(p) || qGray(image.pixel(p)) < 200)
                return false;
        }
    }
    return true;
}

void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // Key_unknown with the character as its text lets widgets insert any character, even one
        // with no Qt key code. sendEvent delivers each press and its release synchronously.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Returns -1 when the file cannot be opened or does not start with %PDF.
int PdfPageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("%PDF"))
        return -1;
    // The lookahead counts "/Type /Page" objects but not "/Type /Pages" or longer names. Only
    // dictionaries stored as plain text in the file are seen. The regex is static, so it is
    // compiled once.
    static const QRegularExpression page(u"/Type\\s*/Page(?![s\\w])"_s);
    // fromLatin1 maps each byte to one character, so binary stream data does not stop the search.
    return int(QString::fromLatin1(bytes).count(page));
}

bool NotBlank(const QImage& image)
{
    // A null image counts as blank.
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    // Compares only even rows and columns against the top-left pixel, a quarter of the image, so a
    // difference that lies only on odd coordinates goes unseen.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace reporttest
