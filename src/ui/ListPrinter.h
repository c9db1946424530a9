#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

// The printed sheet of an analysis list: the title above the first page's table,
// the headings framed with a heavy line at the top of every page, each cell framed
// with a thin line, text wrapped and centred, and the footer aligned right below
// the last row. The first column is wide enough for a record time; the others
// share the rest of the page width.
class ListPrinter
{
public:
    struct Sheet
    {
        QString title;
        QString footer;
        QStringList headings;
        qsizetype rows = 0;
        std::function<QString(qsizetype row, int column)> cell;
    };

    explicit ListPrinter(Sheet sheet);

    // Pages the sheet takes on the device (computed, nothing painted).
    int PageCount(QPagedPaintDevice& device) const;
    // Paints every page; false when the painter cannot start.
    bool Print(QPagedPaintDevice& device) const;
    // Into a PDF file (A4); false with error on failure.
    bool PrintPdf(const QString& path, QString* error = nullptr) const;
    // Pages that PrintPdf writes.
    int PdfPageCount() const;

    // Pages the preview and the printer take at most; longer lists go to PDF.
    static constexpr int kPreviewPageLimit = 300;

    // The preview dialog with the print button. When the list needs more pages
    // than the limit, asks to save a PDF instead (a file dialog names it).
    // `pdfQuestion` and `pdfDone` are the texts of those two messages.
    void Preview(QWidget* parent, const QString& caption, const QString& pdfQuestion,
                 const QString& pdfDone) const;

private:
    struct Layout;
    static void SetUpPage(QPagedPaintDevice& device);
    Layout Measure(QPagedPaintDevice& device, QPainter* painter) const;
    void PaintPages(QPainter& painter, QPagedPaintDevice& device, const Layout& layout) const;

    Sheet m_sheet;
};
