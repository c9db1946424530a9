#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

// The printed sheet of an analysis list: the title above the first page's table,
// a line naming what the list holds at the top of every page, the headings framed
// with a heavy line at the top of every page (wrapped, the row as tall as the
// tallest), each cell framed with a thin line, its text centred on one line, and
// the footer aligned right below the last row. Every column is as wide as its
// widest text as the printer draws it, the first at least a whole record time;
// the others share the rest of the page width.
//
// A list too wide for a portrait page is printed across the page; one too wide
// even so gets a smaller font, down to a size that still reads well; beyond that
// its columns continue on following pages, each with the time column again, so
// that every cell keeps its text on its line.
class ListPrinter
{
public:
    struct Sheet
    {
        QString title;
        // Printed at the top of every page (the station, table and span of a
        // query), so that loose pages can be told apart; empty for none.
        QString pageHeader;
        QString footer;
        QStringList headings;
        qsizetype rows = 0;
        std::function<QString(qsizetype row, int column)> cell;
    };

    explicit ListPrinter(Sheet sheet);

    // How the sheet is laid out on a device.
    struct Plan
    {
        bool landscape = false;
        double cellPoints = 0;
        // The columns of each page of a row range: the time column, then the
        // columns that fit beside it.
        QList<QList<int>> columnGroups;
        int pages = 0;
    };

    // The page size, margins and orientation the sheet needs, set on the device.
    void SetUpPage(QPagedPaintDevice& device) const;
    // Pages the sheet takes on the device as it is set up (nothing painted).
    int PageCount(QPagedPaintDevice& device) const;

    // One text as it was painted: the box it belongs in (a cell, a heading, the
    // title's or the footer's band), the font, and the rectangle the painter
    // laid the text out in.
    struct PaintedText
    {
        enum class Part { PageHeader, Title, Heading, Cell, Footer };
        int page = 0;
        Part part = Part::Cell;
        int column = -1;   // headings and cells
        QRectF box;
        QRectF painted;
        QFont font;
        QString text;
    };
    using PaintedTexts = std::function<void(const PaintedText&)>;

    // Paints every page; false when the painter cannot start or `progress`
    // (told the number of pages painted) asks to stop by returning false.
    // `painted`, when set, is told of every text as it is painted.
    bool Print(QPagedPaintDevice& device, const std::function<bool(int pages)>& progress = {},
               const PaintedTexts& painted = {}) const;
    // Into a PDF file (A4, the orientation the sheet needs); false with error on
    // failure. A stopped write leaves the file to the caller.
    bool PrintPdf(const QString& path, QString* error = nullptr,
                  const std::function<bool(int pages)>& progress = {}) const;
    // The layout and pages that PrintPdf writes.
    Plan PdfPlan() const;
    int PdfPageCount() const { return PdfPlan().pages; }

    // Writes the PDF on a worker thread while a progress dialog (titled `title`)
    // with Cancel shows the pages written; a cancelled file is removed. False
    // when cancelled or failed (error empty when cancelled).
    bool WritePdfWithProgress(QWidget* parent, const QString& path, const QString& progressText,
                              const QString& cancelText, QString* error = nullptr, const QString& title = {}) const;

    // Pages the preview and the printer take at most; longer lists go to PDF.
    static constexpr int kPreviewPageLimit = 300;
    // The smallest font size of the cells that still reads well.
    static constexpr double kMinCellPoints = 7.0;

    // The preview dialog with the print button. When the list needs more pages
    // than the limit, asks to save a PDF instead (a file dialog names it) and
    // writes it with a progress dialog. `pdfQuestion` and `pdfDone` are the texts
    // of those two messages, `pdfProgress` and `cancel` those of the progress.
    void Preview(QWidget* parent, const QString& caption, const QString& pdfQuestion, const QString& pdfDone,
                 const QString& pdfProgress = {}, const QString& cancel = {}) const;

private:
    struct Layout;
    static void SetUpPaper(QPagedPaintDevice& device);
    Layout Measure(QPagedPaintDevice& device, QPainter* painter) const;
    struct Canvas;
    bool PaintPages(Canvas& canvas, const Layout& layout, const std::function<bool(int pages)>& progress) const;
    double PaintPageTop(Canvas& canvas, const Layout& layout, bool first) const;

    Sheet m_sheet;
};
