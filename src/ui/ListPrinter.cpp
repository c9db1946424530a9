#include "ui/ListPrinter.h"

#include "core/common/MessageBox.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr double kCellPoints = 9.0;
constexpr double kTitlePoints = 14.0;
// Rows measured for the width of a column.
constexpr qsizetype kSampleRows = 200;

} // namespace

struct ListPrinter::Layout
{
    QFont cellFont;
    QFont headFont;
    QFont titleFont;
    double width = 0;
    double height = 0;
    double pad = 0;
    std::vector<double> columns;
    double left = 0;          // the table's left edge (centred on the page)
    double titleHeight = 0;
    double headHeight = 0;
    double rowHeight = 0;
    double footerHeight = 0;
    qsizetype rowsFirst = 1;
    qsizetype rowsOther = 1;

    // Row ranges per page: {first row, count}; the footer goes below the last
    // page's rows, or alone on a page of its own when they leave no room.
    std::vector<std::pair<qsizetype, qsizetype>> Pages(qsizetype rows) const
    {
        std::vector<std::pair<qsizetype, qsizetype>> pages;
        qsizetype next = 0;
        do {
            const qsizetype room = pages.empty() ? rowsFirst : rowsOther;
            const qsizetype take = std::min(room, rows - next);
            pages.emplace_back(next, take);
            next += take;
        } while (next < rows);
        const double used = (pages.size() == 1 ? titleHeight : 0) + headHeight + double(pages.back().second) * rowHeight;
        if (used + footerHeight > height)
            pages.emplace_back(rows, 0);
        return pages;
    }
};

ListPrinter::ListPrinter(Sheet sheet) : m_sheet(std::move(sheet))
{
}

ListPrinter::Layout ListPrinter::Measure(QPagedPaintDevice& device, QPainter* painter) const
{
    Layout l;
    const int dpi = device.logicalDpiY();
    const QRectF paint = device.pageLayout().paintRectPixels(dpi);
    l.width = paint.width();
    l.height = paint.height();
    l.cellFont = QFont(painter ? painter->font() : QFont(), &device);
    l.cellFont.setPointSizeF(kCellPoints);
    l.headFont = l.cellFont;
    l.headFont.setBold(true);
    l.titleFont = l.cellFont;
    l.titleFont.setPointSizeF(kTitlePoints);
    l.titleFont.setBold(true);
    const QFontMetricsF cell(l.cellFont, &device);
    const QFontMetricsF head(l.headFont, &device);
    const QFontMetricsF title(l.titleFont, &device);
    l.pad = cell.height() * 0.35;
    l.rowHeight = cell.height() + 2 * l.pad;
    l.titleHeight = title.height() * 2.2;
    l.footerHeight = l.rowHeight;

    // Each column wants its heading on one line; it needs at least its widest
    // cell and the longest word of its heading (headings wrap between words).
    const int n = int(m_sheet.headings.size());
    std::vector<double> want(std::size_t(n), 0.0);
    std::vector<double> need(std::size_t(n), 0.0);
    const qsizetype sample = std::min(m_sheet.rows, kSampleRows);
    for (int c = 0; c < n; ++c) {
        double least = 0;
        for (const QString& word : m_sheet.headings[c].split(u' ', Qt::SkipEmptyParts))
            least = std::max(least, head.horizontalAdvance(word));
        if (c == 0)
            least = std::max(least, cell.horizontalAdvance(u"0000-00-00 00:00:00"_s));
        for (qsizetype r = 0; r < sample && m_sheet.cell; ++r)
            least = std::max(least, cell.horizontalAdvance(m_sheet.cell(r, c)));
        need[std::size_t(c)] = least + 2 * l.pad;
        want[std::size_t(c)] = std::max(least, head.horizontalAdvance(m_sheet.headings[c])) + 2 * l.pad;
    }
    double wanted = 0;
    double needed = 0;
    for (int c = 0; c < n; ++c) {
        wanted += want[std::size_t(c)];
        needed += need[std::size_t(c)];
    }
    l.columns = want;
    if (wanted > l.width) {
        if (needed <= l.width) {
            // What is left above the needs goes to the columns by how much more they want.
            const double share = (l.width - needed) / (wanted - needed);
            for (int c = 0; c < n; ++c)
                l.columns[std::size_t(c)] = need[std::size_t(c)] + (want[std::size_t(c)] - need[std::size_t(c)]) * share;
        } else {
            for (int c = 0; c < n; ++c)
                l.columns[std::size_t(c)] = need[std::size_t(c)] * l.width / needed;
        }
    }
    double total = 0;
    for (const double w : l.columns)
        total += w;
    l.left = std::max(0.0, (l.width - total) / 2);
    l.headHeight = l.rowHeight;
    for (int c = 0; c < n; ++c) {
        const QRectF need = head.boundingRect(QRectF(0, 0, std::max(1.0, l.columns[std::size_t(c)] - 2 * l.pad), 1e6),
                                              Qt::TextWordWrap | Qt::AlignCenter, m_sheet.headings[c]);
        l.headHeight = std::max(l.headHeight, need.height() + 2 * l.pad);
    }
    l.rowsFirst = std::max<qsizetype>(1, qsizetype((l.height - l.titleHeight - l.headHeight) / l.rowHeight));
    l.rowsOther = std::max<qsizetype>(1, qsizetype((l.height - l.headHeight) / l.rowHeight));
    return l;
}

int ListPrinter::PageCount(QPagedPaintDevice& device) const
{
    return int(Measure(device, nullptr).Pages(m_sheet.rows).size());
}

bool ListPrinter::Print(QPagedPaintDevice& device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const Layout layout = Measure(device, &painter);
    PaintPages(painter, device, layout);
    return painter.end();
}

void ListPrinter::PaintPages(QPainter& painter, QPagedPaintDevice& device, const Layout& l) const
{
    const auto pages = l.Pages(m_sheet.rows);
    const double unit = device.logicalDpiY() / 96.0;   // one screen pixel
    const QPen heavy(Qt::black, 2.0 * unit);
    const QPen thin(Qt::black, 1.0 * unit);
    const int n = int(l.columns.size());
    const int flags = Qt::TextWordWrap | Qt::AlignCenter;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0)
            device.newPage();
        double y = 0;
        if (p == 0) {
            painter.setFont(l.titleFont);
            painter.drawText(QRectF(0, 0, l.width, l.titleHeight), Qt::AlignCenter, m_sheet.title);
            y = l.titleHeight;
        }
        const auto [first, count] = pages[p];
        if (count > 0 || first < m_sheet.rows || p == 0) {
            painter.setFont(l.headFont);
            double x = l.left;
            for (int c = 0; c < n; ++c) {
                const QRectF box(x, y, l.columns[std::size_t(c)], l.headHeight);
                painter.setPen(Qt::black);
                painter.drawText(box.adjusted(l.pad, l.pad, -l.pad, -l.pad), flags, m_sheet.headings[c]);
                painter.setPen(heavy);
                painter.drawRect(box);
                x += box.width();
            }
            y += l.headHeight;
        }
        painter.setFont(l.cellFont);
        for (qsizetype r = first; r < first + count; ++r) {
            double x = l.left;
            for (int c = 0; c < n; ++c) {
                const QRectF box(x, y, l.columns[std::size_t(c)], l.rowHeight);
                painter.setPen(Qt::black);
                painter.drawText(box.adjusted(l.pad, 0, -l.pad, 0), flags, m_sheet.cell ? m_sheet.cell(r, c) : QString());
                painter.setPen(thin);
                painter.drawRect(box);
                x += box.width();
            }
            y += l.rowHeight;
        }
        if (p + 1 == pages.size()) {
            painter.setPen(Qt::black);
            double right = l.left;
            for (const double w : l.columns)
                right += w;
            painter.drawText(QRectF(l.left, y, right - l.left, l.footerHeight), Qt::AlignRight | Qt::AlignVCenter,
                             m_sheet.footer);
        }
    }
}

void ListPrinter::SetUpPage(QPagedPaintDevice& device)
{
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
}

int ListPrinter::PdfPageCount() const
{
    QByteArray sink;
    QBuffer buffer(&sink);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    SetUpPage(writer);
    return PageCount(writer);
}

bool ListPrinter::PrintPdf(const QString& path, QString* error) const
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    SetUpPage(writer);
    writer.setTitle(m_sheet.title);
    if (!Print(writer)) {
        if (error)
            *error = u"cannot write "_s + path;
        return false;
    }
    return true;
}

void ListPrinter::Preview(QWidget* parent, const QString& caption, const QString& pdfQuestion,
                          const QString& pdfDone) const
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPage(printer);
    const int pages = PageCount(printer);
    if (pages > kPreviewPageLimit) {
        QString question = pdfQuestion;
        question.replace(question.indexOf(u"%d"_s), 2, QString::number(pages));
        question.replace(question.indexOf(u"%d"_s), 2, QString::number(kPreviewPageLimit));
        if (ShowMessage(question, QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        const QString path = QFileDialog::getSaveFileName(parent, caption, QString(), u"PDF (*.pdf)"_s);
        if (path.isEmpty())
            return;
        QString error;
        if (!PrintPdf(path, &error)) {
            ShowMessage(error, QString(), MB_OK | MB_ICONERROR);
            return;
        }
        QString done = pdfDone;
        ShowMessage(done.replace(u"%s"_s, path), QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(caption);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [this](QPrinter* target) { Print(*target); });
    preview.resize(900, 700);
    preview.exec();
}
