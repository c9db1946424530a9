#include "ui/ListPrinter.h"

#include "core/common/AtomicFile.h"
#include "core/common/MessageBox.h"
#include "ui/ScreenFit.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr double kCellPoints = 9.0;
constexpr double kTitlePoints = 14.0;
// Rows measured for the width of a column: the first ones, and as many spread
// over the rest of the list.
constexpr qsizetype kSampleRows = 100;

// Column widths within `width`: what each wants when all fit; else what each
// needs plus a share of the rest by how much more it wants; else the needs
// scaled down (only a single column wider than the page comes to that).
std::vector<double> Fit(const std::vector<double>& want, const std::vector<double>& need, double width)
{
    double wanted = 0;
    double needed = 0;
    for (std::size_t c = 0; c < want.size(); ++c) {
        wanted += want[c];
        needed += need[c];
    }
    std::vector<double> columns = want;
    if (wanted <= width)
        return columns;
    for (std::size_t c = 0; c < want.size(); ++c) {
        if (needed <= width)
            columns[c] = need[c] + (want[c] - need[c]) * (width - needed) / (wanted - needed);
        else
            columns[c] = need[c] * width / needed;
    }
    return columns;
}

double Sum(const std::vector<double>& values)
{
    double total = 0;
    for (const double v : values)
        total += v;
    return total;
}

// The width a text takes on one line as the painter lays it out: its advance,
// the part of its last glyph that reaches past it, and a device pixel for the
// layout's rounding. A box of exactly the advance makes the painter wrap the
// text ("2026-12-15" over "17:10:10") on high-resolution printers.
double LineWidth(const QFontMetricsF& metrics, const QString& text)
{
    if (text.isEmpty())
        return 0;
    return metrics.horizontalAdvance(text) + std::max(0.0, -metrics.rightBearing(text.back())) + 1.0;
}

// The widest record time the font can print: every digit the widest one.
double TimeWidth(const QFontMetricsF& metrics)
{
    double widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        QString time = u"0000-00-00 00:00:00"_s;
        time.replace(u'0', QChar(digit));
        widest = std::max(widest, LineWidth(metrics, time));
    }
    return widest;
}

// The rows measured for the widths of the columns.
std::vector<qsizetype> SampleRows(qsizetype rows)
{
    std::vector<qsizetype> sample;
    for (qsizetype r = 0; r < std::min(rows, kSampleRows); ++r)
        sample.push_back(r);
    const qsizetype rest = rows - kSampleRows;
    for (qsizetype i = 1; rest > 0 && i <= kSampleRows; ++i)
        sample.push_back(kSampleRows - 1 + std::max<qsizetype>(1, rest * i / kSampleRows));
    sample.erase(std::unique(sample.begin(), sample.end()), sample.end());
    return sample;
}

} // namespace

struct ListPrinter::Layout
{
    struct Group
    {
        std::vector<int> columns;
        std::vector<double> widths;
        double left = 0;   // the table's left edge (centred on the page)
    };
    struct Page
    {
        qsizetype first = 0;
        qsizetype count = 0;
        std::size_t group = 0;
    };

    QFont cellFont;
    QFont headFont;
    QFont titleFont;
    QFont pageHeadFont;
    double points = kCellPoints;
    double width = 0;
    double height = 0;
    double pad = 0;
    std::vector<Group> groups;
    double pageHeadHeight = 0;
    double titleHeight = 0;
    double headHeight = 0;
    double rowHeight = 0;
    double footerHeight = 0;
    qsizetype rowsFirst = 1;
    qsizetype rowsOther = 1;

    // Each range of rows takes one page per column group; the footer goes below
    // the last page's rows, or alone on a page of its own when they leave no room.
    std::vector<Page> Pages(qsizetype rows) const
    {
        std::vector<Page> pages;
        qsizetype next = 0;
        qsizetype take = 0;
        do {
            const qsizetype room = pages.empty() ? rowsFirst : rowsOther;
            take = std::min(room, rows - next);
            for (std::size_t g = 0; g < groups.size(); ++g)
                pages.push_back({next, take, g});
            next += take;
        } while (next < rows);
        const double used = (pages.size() == 1 ? titleHeight : 0) + pageHeadHeight + headHeight + double(take) * rowHeight;
        if (used + footerHeight > height)
            pages.push_back({rows, 0, groups.size() - 1});
        return pages;
    }
};

ListPrinter::ListPrinter(Sheet sheet) : m_sheet(std::move(sheet))
{
}

namespace {

// What each column needs (its widest cell, the longest word of its heading; the
// time column a whole record time) and wants (its heading on one line), with
// the padding, at a cell font.
struct ColumnWidths
{
    std::vector<double> want;
    std::vector<double> need;
};

ColumnWidths MeasureColumns(const ListPrinter::Sheet& sheet, const QFont& cellFont, QPaintDevice* device)
{
    QFont headFont = cellFont;
    headFont.setBold(true);
    const QFontMetricsF cell(cellFont, device);
    const QFontMetricsF head(headFont, device);
    const double pad = cell.height() * 0.35;
    const int n = int(sheet.headings.size());
    ColumnWidths w;
    w.want.assign(std::size_t(n), 0.0);
    w.need.assign(std::size_t(n), 0.0);
    const std::vector<qsizetype> sample = sheet.cell ? SampleRows(sheet.rows) : std::vector<qsizetype>();
    // Bold headings (Chinese ones wrap between any two characters) are drawn a
    // little wider than measured at small sizes: they get some room to spare.
    constexpr double kHeadSlack = 1.08;
    for (int c = 0; c < n; ++c) {
        double least = 0;
        for (const QString& word : sheet.headings[c].split(u' ', Qt::SkipEmptyParts))
            least = std::max(least, head.horizontalAdvance(word) * kHeadSlack);
        if (c == 0)
            least = std::max(least, TimeWidth(cell));
        for (const qsizetype r : sample)
            least = std::max(least, LineWidth(cell, sheet.cell(r, c)));
        w.need[std::size_t(c)] = least + 2 * pad;
        w.want[std::size_t(c)] = std::max(least, head.horizontalAdvance(sheet.headings[c]) * kHeadSlack) + 2 * pad;
    }
    return w;
}

QFont CellFont(const QFont& base, double points)
{
    QFont font = base;
    font.setPointSizeF(points);
    return font;
}

// The columns at the largest size that fits the width, in half-point steps down
// to what reads well; points is set to that size.
ColumnWidths FitColumns(const ListPrinter::Sheet& sheet, const QFont& base, QPaintDevice* device, double width,
                        double& points)
{
    ColumnWidths widths = MeasureColumns(sheet, CellFont(base, kCellPoints), device);
    const double needed = Sum(widths.need);
    if (needed <= width)
        return widths;
    // Text widths follow the size closely but not exactly: step down from the estimate.
    points = std::max(ListPrinter::kMinCellPoints, std::floor(kCellPoints * width / needed * 2) / 2);
    widths = MeasureColumns(sheet, CellFont(base, points), device);
    while (Sum(widths.need) > width && points > ListPrinter::kMinCellPoints) {
        points = std::max(ListPrinter::kMinCellPoints, points - 0.5);
        widths = MeasureColumns(sheet, CellFont(base, points), device);
    }
    return widths;
}

// The columns of each page across: all of them when they fit, else groups that
// fit the width, each led by the time column.
std::vector<std::vector<int>> ColumnGroups(const std::vector<double>& need, double width)
{
    const int n = int(need.size());
    std::vector<std::vector<int>> groups;
    if (Sum(need) <= width || n <= 1) {
        groups.emplace_back();
        for (int c = 0; c < n; ++c)
            groups.back().push_back(c);
        return groups;
    }
    double used = 0;
    for (int c = 1; c < n; ++c) {
        const double w = need[std::size_t(c)];
        if (groups.empty() || (groups.back().size() > 1 && used + w > width)) {
            groups.push_back({0});
            used = need[0];
        }
        groups.back().push_back(c);
        used += w;
    }
    return groups;
}

} // namespace

ListPrinter::Layout ListPrinter::Measure(QPagedPaintDevice& device, QPainter* painter) const
{
    Layout l;
    const int dpi = device.logicalDpiY();
    const QRectF paint = device.pageLayout().paintRectPixels(dpi);
    l.width = paint.width();
    l.height = paint.height();
    const QFont base(painter ? painter->font() : QFont(), &device);

    // The font shrinks until the columns fit the page, but not below what reads well.
    const ColumnWidths widths = FitColumns(m_sheet, base, &device, l.width, l.points);
    l.cellFont = CellFont(base, l.points);
    l.headFont = l.cellFont;
    l.headFont.setBold(true);
    l.titleFont = CellFont(base, kTitlePoints);
    l.titleFont.setBold(true);
    l.pageHeadFont = CellFont(base, kCellPoints);
    const QFontMetricsF cell(l.cellFont, &device);
    const QFontMetricsF head(l.headFont, &device);
    l.pad = cell.height() * 0.35;
    l.rowHeight = cell.height() + 2 * l.pad;
    l.titleHeight = QFontMetricsF(l.titleFont, &device).height() * 2.2;
    l.footerHeight = l.rowHeight;
    if (!m_sheet.pageHeader.isEmpty())
        l.pageHeadHeight = QFontMetricsF(l.pageHeadFont, &device).height() * 1.6;

    // Columns that still do not fit continue on further pages, each group led by
    // the time column.
    const std::vector<std::vector<int>> groups = ColumnGroups(widths.need, l.width);
    l.headHeight = l.rowHeight;
    for (const std::vector<int>& columns : groups) {
        Layout::Group g;
        g.columns = columns;
        std::vector<double> want;
        std::vector<double> need;
        for (const int c : columns) {
            want.push_back(widths.want[std::size_t(c)]);
            need.push_back(widths.need[std::size_t(c)]);
        }
        g.widths = Fit(want, need, l.width);
        g.left = std::max(0.0, (l.width - Sum(g.widths)) / 2);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const QRectF box = head.boundingRect(QRectF(0, 0, std::max(1.0, g.widths[k] - 2 * l.pad), 1e6),
                                                 Qt::TextWordWrap | Qt::AlignCenter, m_sheet.headings[columns[k]]);
            l.headHeight = std::max(l.headHeight, box.height() + 2 * l.pad);
        }
        l.groups.push_back(std::move(g));
    }
    if (l.groups.empty())
        l.groups.emplace_back();
    const double body = l.height - l.pageHeadHeight - l.headHeight;
    l.rowsFirst = std::max<qsizetype>(1, qsizetype((body - l.titleHeight) / l.rowHeight));
    l.rowsOther = std::max<qsizetype>(1, qsizetype(body / l.rowHeight));
    return l;
}

int ListPrinter::PageCount(QPagedPaintDevice& device) const
{
    return int(Measure(device, nullptr).Pages(m_sheet.rows).size());
}

// The painter of a print run, which tells the caller's observer of every text
// it paints.
struct ListPrinter::Canvas
{
    QPainter& painter;
    QPagedPaintDevice& device;
    const PaintedTexts& report;
    int page = 0;

    void Text(PaintedText::Part part, int column, const QRectF& box, const QRectF& area, int flags,
              const QString& text)
    {
        QRectF painted;
        painter.setPen(Qt::black);
        painter.drawText(area, flags, text, &painted);
        if (report)
            report({page, part, column, box, painted, painter.font(), text});
    }

    // A cell's text on one line, centred. A text wider than the widths were
    // measured for (a row the measure did not sample) is set smaller to fit.
    void Cell(int column, const QRectF& box, double pad, const QFontMetricsF& metrics, const QString& text)
    {
        const QRectF area = box.adjusted(pad, 0, -pad, 0);
        const int flags = Qt::AlignCenter | Qt::TextSingleLine;
        // The columns are at least as wide as what was measured, give or take
        // the arithmetic that put them side by side.
        constexpr double kRounding = 0.01;
        double width = LineWidth(metrics, text);
        if (width <= area.width() + kRounding) {
            Text(PaintedText::Part::Cell, column, box, area, flags, text);
            return;
        }
        const QFont font = painter.font();
        QFont smaller = font;
        while (width > area.width() && smaller.pointSizeF() > 1) {
            smaller.setPointSizeF(smaller.pointSizeF() * std::max(0.5, area.width() / width * 0.98));
            width = LineWidth(QFontMetricsF(smaller, &device), text);
        }
        painter.setFont(smaller);
        Text(PaintedText::Part::Cell, column, box, area, flags, text);
        painter.setFont(font);
    }
};

bool ListPrinter::Print(QPagedPaintDevice& device, const std::function<bool(int pages)>& progress,
                        const PaintedTexts& painted) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const Layout layout = Measure(device, &painter);
    Canvas canvas{painter, device, painted};
    const bool done = PaintPages(canvas, layout, progress);
    return painter.end() && done;
}

// The page header on every page and the title on the first; returns where the
// list begins.
double ListPrinter::PaintPageTop(Canvas& canvas, const Layout& l, bool first) const
{
    using Part = PaintedText::Part;
    double y = 0;
    if (!m_sheet.pageHeader.isEmpty()) {
        canvas.painter.setFont(l.pageHeadFont);
        const QString text =
            QFontMetricsF(l.pageHeadFont, &canvas.device).elidedText(m_sheet.pageHeader, Qt::ElideRight, l.width);
        const QRectF band(0, 0, l.width, l.pageHeadHeight);
        canvas.Text(Part::PageHeader, -1, band, band, Qt::AlignLeft | Qt::AlignVCenter, text);
        y = l.pageHeadHeight;
    }
    if (first) {
        canvas.painter.setFont(l.titleFont);
        const QRectF band(0, y, l.width, l.titleHeight);
        canvas.Text(Part::Title, -1, band, band, Qt::AlignCenter, m_sheet.title);
        y += l.titleHeight;
    }
    return y;
}

bool ListPrinter::PaintPages(Canvas& canvas, const Layout& l, const std::function<bool(int pages)>& progress) const
{
    using Part = PaintedText::Part;
    QPainter& painter = canvas.painter;
    const auto pages = l.Pages(m_sheet.rows);
    const double unit = canvas.device.logicalDpiY() / 96.0;   // one screen pixel
    const QPen heavy(Qt::black, 2.0 * unit);
    const QPen thin(Qt::black, 1.0 * unit);
    const int headFlags = Qt::TextWordWrap | Qt::AlignCenter;
    const QFontMetricsF cellMetrics(l.cellFont, &canvas.device);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0)
            canvas.device.newPage();
        canvas.page = int(p);
        const Layout::Page page = pages[p];
        const Layout::Group& group = l.groups[page.group];
        double y = PaintPageTop(canvas, l, p == 0);
        if (page.count > 0 || page.first < m_sheet.rows || p == 0) {
            painter.setFont(l.headFont);
            double x = group.left;
            for (std::size_t k = 0; k < group.columns.size(); ++k) {
                const QRectF box(x, y, group.widths[k], l.headHeight);
                const int column = group.columns[k];
                canvas.Text(Part::Heading, column, box, box.adjusted(l.pad, l.pad, -l.pad, -l.pad), headFlags,
                            m_sheet.headings[column]);
                painter.setPen(heavy);
                painter.drawRect(box);
                x += box.width();
            }
            y += l.headHeight;
        }
        painter.setFont(l.cellFont);
        for (qsizetype r = page.first; r < page.first + page.count; ++r) {
            double x = group.left;
            for (std::size_t k = 0; k < group.columns.size(); ++k) {
                const QRectF box(x, y, group.widths[k], l.rowHeight);
                const int column = group.columns[k];
                canvas.Cell(column, box, l.pad, cellMetrics, m_sheet.cell ? m_sheet.cell(r, column) : QString());
                painter.setPen(thin);
                painter.drawRect(box);
                x += box.width();
            }
            y += l.rowHeight;
        }
        if (p + 1 == pages.size()) {
            const QRectF band(group.left, y, Sum(group.widths), l.footerHeight);
            canvas.Text(Part::Footer, -1, band, band, Qt::AlignRight | Qt::AlignVCenter, m_sheet.footer);
        }
        if (progress && !progress(int(p + 1)))
            return false;
    }
    return true;
}

void ListPrinter::SetUpPaper(QPagedPaintDevice& device)
{
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
}

void ListPrinter::SetUpPage(QPagedPaintDevice& device) const
{
    SetUpPaper(device);
    // Across the page when the columns do not fit it upright.
    const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiY());
    const QFont base(QFont(), &device);
    if (Sum(MeasureColumns(m_sheet, CellFont(base, kCellPoints), &device).need) > paint.width())
        device.setPageOrientation(QPageLayout::Landscape);
}

ListPrinter::Plan ListPrinter::PdfPlan() const
{
    QByteArray sink;
    QBuffer buffer(&sink);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    SetUpPage(writer);
    const Layout layout = Measure(writer, nullptr);
    Plan plan;
    plan.landscape = writer.pageLayout().orientation() == QPageLayout::Landscape;
    plan.cellPoints = layout.points;
    for (const Layout::Group& g : layout.groups)
        plan.columnGroups.append(QList<int>(g.columns.begin(), g.columns.end()));
    plan.pages = int(layout.Pages(m_sheet.rows).size());
    return plan;
}

bool ListPrinter::PrintPdf(const QString& path, QString* error, const std::function<bool(int pages)>& progress) const
{
    // Opened here, so that the writer neither opens nor closes it: the file
    // takes its place only once the last page is in.
    AtomicFile file(path, AtomicFile::NewFile::Shared);
    bool printed = file.open(QIODevice::WriteOnly);
    if (printed) {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        SetUpPage(writer);
        writer.setTitle(m_sheet.title);
        printed = Print(writer, progress);
    }
    if (printed && file.Commit())
        return true;
    // A painter that stopped (a cancel) leaves no reason of the file's own.
    const bool fileFailed = printed || !file.isOpen();
    if (error)
        *error = u"cannot write "_s + path + (fileFailed ? u": "_s + file.errorString() : QString());
    return false;
}

bool ListPrinter::WritePdfWithProgress(QWidget* parent, const QString& path, const QString& progressText,
                                       const QString& cancelText, QString* error, const QString& title) const
{
    const int pages = PdfPageCount();
    QProgressDialog dialog(progressText, cancelText, 0, pages, parent);
    dialog.setWindowTitle(title);
    // Wide enough for its title on the frame, not only for its text.
    dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(u'M') * 26);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    // The worker only reads the sheet; the interface stays responsive while
    // the GUI thread waits for it in a loop of its own. result() below waits
    // for the worker however that loop ends, so the flags can be locals.
    std::atomic<int> written{0};
    std::atomic<bool> cancel{false};
    QFutureWatcher<std::pair<bool, QString>> run;
    QEventLoop wait;
    QObject::connect(&run, &QFutureWatcherBase::finished, &wait, &QEventLoop::quit);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        if (dialog.wasCanceled())
            cancel = true;
        dialog.setValue(std::min(written.load(), pages));
    });
    tick.start(50);
    run.setFuture(QtConcurrent::run([this, &path, &written, &cancel] {
        QString failure;
        const bool ok = PrintPdf(path, &failure, [&](int page) {
            written = page;
            return !cancel.load();
        });
        return std::pair{ok, failure};
    }));
    if (!run.isFinished())
        wait.exec();
    tick.stop();
    const auto [ok, failure] = run.result();
    // Asked before the dialog goes: closing a progress dialog counts as its
    // Cancel. A run that was cancelled left the file as it was; one that
    // ended before it saw the Cancel has put the whole file in its place.
    const bool cancelled = cancel.load() || dialog.wasCanceled();
    dialog.hide();
    if (cancelled && !ok) {
        if (error)
            error->clear();
        return false;
    }
    if (!ok && error)
        *error = failure;
    return ok;
}

void ListPrinter::Preview(QWidget* parent, const QString& caption, const QString& pdfQuestion, const QString& pdfDone,
                          const QString& pdfProgress, const QString& cancel) const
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
        QString path = QFileDialog::getSaveFileName(parent, caption, QString(), u"PDF (*.pdf)"_s);
        if (path.isEmpty())
            return;
        if (QFileInfo(path).suffix().isEmpty())
            path += u".pdf"_s;
        QString error;
        if (!WritePdfWithProgress(parent, path, pdfProgress, cancel, &error, caption)) {
            if (!error.isEmpty())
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
    ScreenFit::SizeWindow(&preview, QSize(900, 700));
    preview.exec();
}
