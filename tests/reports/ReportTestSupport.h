#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>

class QWidget;

namespace reports {
class CMainFrame;
class ReportScrollView;
}

// Helpers of the report programs' tests: pictures of windows, pixel probes and
// printed PDF files.
namespace reporttest {

// A main window around the view, of that size, set up as the program does it:
// the view's initial update, then shown.
std::unique_ptr<reports::CMainFrame> MakeFrame(reports::ReportScrollView* view, QSize size);

// The language of the windows (0 Chinese, else English) for what is built next.
void SetLanguage(int language);

// Pictures of the frame's print preview, print and page set-up dialogs and
// About box: <program>_preview<suffix>, _print, _pagesetup and _about. False
// when one could not be saved.
bool SavePreviewAndAbout(reports::CMainFrame& frame, const QString& program, const QString& suffix);

// <build>/screenshots/<name>.png
bool SaveScreenshot(const QImage& image, const QString& name);
bool SaveScreenshot(QWidget* widget, const QString& name);

// Whether a pixel (or any pixel within `slack` of it) is dark: a drawn line.
bool DarkAt(const QImage& image, QPoint point, int slack = 0);
// Whether every pixel within `radius` of the point is light: nothing drawn there.
bool BlankAround(const QImage& image, QPoint point, int radius = 1);

// Types the text into a widget as key presses that carry it (any script).
void TypeText(QWidget* widget, const QString& text);

// Pages of a PDF file written by Qt (-1 when it is not a PDF).
int PdfPageCount(const QString& path);

// A picture that is not one flat colour.
bool NotBlank(const QImage& image);

} // namespace reporttest
