/*
 * Draws a month of daily values as a bordered sheet, with a date/value table at the right and a
 * smoothed curve with titles at the left, and hosts that sheet in a dialog. The dialog keeps the
 * month data in m_month and pushes it into the sheet through OnSet, which closes any open sheet
 * editor and then sets the limits, the titles and the days. Generating runs the data dialog, whose
 * WriteBack fills m_month, and AfterGenerate copies that data into the controls and calls OnSet.
 * The sheet repaints from its own arrays, so in-place edits change only the sheet until the next
 * OnSet. Export renders the same drawing into an image.
 */
#include "host/analysis/DlgDayWave.h"

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/TextFormat.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "host/analysis/AnalysisWidgets.h"
#include "host/analysis/DlgDayWaveSel.h"
#include "ui/Office2003Button.h"
#include "ui/ScreenFit.h"
#include "ui/UiTexts.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using AnalysisWidgets::Named;

namespace {

// The number typed into an edit; 0 when it is not one.
double EditNumber(const QLineEdit* edit)
{
    // Text that DayTextValue cannot read gives 0, so an empty or mistyped limit edit sets that
    // limit to 0.
    return DayTextValue(edit->text()).value_or(0);
}

constexpr int kBtnGenerate = 1215;
constexpr int kBtnExport = 1009;
constexpr int kLabelLower = 1000;
constexpr int kEditLower = 1138;
constexpr int kLabelUpper = 1003;
constexpr int kEditUpper = 1155;
constexpr int kLabelMonth = 1004;
constexpr int kComboMonth = 1219;
constexpr int kLabelDays = 1005;
constexpr int kComboDays = 1220;
constexpr int kBtnSet = 1221;
// The sheet inside it and the sheet's two editors
constexpr int kSheet = 381;
constexpr int kValueEditor = 1138;
constexpr int kTitleEditor = 1139;

// Captions come from this dialog's text table, looked up by control id.
QString Text(int control)
{
    return UiTexts::DialogText(CDlgDayWave::kDialogId, control);
}

// Converts a SheetRect's edges into a QRect whose size comes from SheetRect's own Width and
// Height.
QRect ToQRect(const SheetRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

QFont SheetFont(const QFont& base, int points)
{
    QFont f = base;
    f.setPointSize(points);
    return f;
}

// Value editors are frameless so they fit inside a table cell; title editors keep their frame.
// Both start hidden and only appear when ClickAt places them.
QLineEdit* MakeEditor(QWidget* parent, bool frame)
{
    auto* edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFrame(frame);
    edit->setFont(SheetFont(parent->font(), 9));
    edit->setTextMargins(0, 0, 0, 0);
    edit->hide();
    return edit;
}

} // namespace

CDlgDayWaveMy::CDlgDayWaveMy(QWidget* parent) : QWidget(parent)
{
    // Every paintEvent fills the whole rectangle with white, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(DayWaveGeometry::kBoxWidth + 8, DayWaveGeometry::kBoxHeight + 8);
    // Until SetDays is called, each value shows "-" rather than an empty cell.
    m_texts.fill(u"-"_s);
    m_valueEditor = MakeEditor(this, false);
    m_valueEditor->setObjectName(Named(kValueEditor, "edit"));
    m_titleEditor = MakeEditor(this, true);
    m_titleEditor->setObjectName(Named(kTitleEditor, "edit"));
    // editingFinished also fires when focus leaves, so clicking elsewhere still commits. The
    // commit functions do nothing once CloseEditors has reset the edited index.
    connect(m_valueEditor, &QLineEdit::editingFinished, this, &CDlgDayWaveMy::CommitValueEditor);
    connect(m_titleEditor, &QLineEdit::editingFinished, this, &CDlgDayWaveMy::CommitTitleEditor);
    // Enter ends the edit where it is typed.
    connect(m_valueEditor, &QLineEdit::returnPressed, this, [this] {
        CommitValueEditor();
        CloseEditors();
    });
    connect(m_titleEditor, &QLineEdit::returnPressed, this, [this] {
        CommitTitleEditor();
        CloseEditors();
    });
    // The layout depends on the client size and is worked out again in resizeEvent. Clicks and
    // painting both use m_geometry.
    m_geometry = DayWaveGeometry::ForClient(width(), height());
}

void CDlgDayWaveMy::SetTitles(const std::array<QString, 4>& titles)
{
    m_titles = titles;
    update();
}

void CDlgDayWaveMy::CloseEditors()
{
    // Hidden first: losing the focus must not commit an edit the caller drops.
    m_editDay = -1;
    m_editTitle = -1;
    m_valueEditor->hide();
    m_titleEditor->hide();
}

void CDlgDayWaveMy::SetDays(const std::array<QString, 31>& labels, const std::array<QString, 31>& texts,
                            const std::array<double, 31>& values)
{
    m_labels = labels;
    m_texts = texts;
    m_values = values;
    update();
}

void CDlgDayWaveMy::SetLimits(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
    update();
}

QList<QPoint> CDlgDayWaveMy::CurvePoints() const
{
    // Built the same way as in DrawCurve, from the window geometry and the current limits, so
    // these are the points last drawn on screen.
    return DayWavePoints(DayWaveChart(m_geometry.chart, m_lower, m_upper), m_labels, m_texts, m_values);
}

void CDlgDayWaveMy::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_geometry = DayWaveGeometry::ForClient(width(), height());
}

void CDlgDayWaveMy::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    DrawSheet(p, m_geometry, m_titleRects);
}

QImage CDlgDayWaveMy::RenderBitmap() const
{
    // The image is 2 pixels larger than the box on each side. This leaves room for the 2-pixel
    // frame, which is centred on the box edges and spills out by 1 pixel.
    QImage image(m_geometry.box.Width() + 4, m_geometry.box.Height() + 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // The titles' hit rectangles go into a throwaway array, so exporting leaves the window's click
    // targets in m_titleRects unchanged.
    std::array<SheetRect, 4> titleRects{};
    DrawSheet(p, m_geometry.MovedTo(2, 2), titleRects);
    return image;
}

void CDlgDayWaveMy::DrawSheet(QPainter& p, const DayWaveGeometry& g, std::array<SheetRect, 4>& titleRects) const
{
    p.setBrush(Qt::NoBrush);
    // The 2-pixel frame is centred on the box's edges.
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawRect(QRectF(g.box.left, g.box.top, g.box.Width(), g.box.Height()));
    p.setPen(QPen(Qt::black, 1));
    // The table is 140 pixels wide at the inner right edge, with a divider 70 pixels in. Dates are
    // drawn in the left half and values in the right.
    const int tableLeft = g.inner.right - 140;
    // rows[0] is the header row and rows[1..31] are the days, so the table ends at the bottom of
    // the last day.
    const int tableBottom = g.rows[31].bottom;
    p.drawRect(tableLeft, g.inner.top, 140, tableBottom - g.inner.top);
    p.drawLine(g.inner.right - 70, g.inner.top, g.inner.right - 70, tableBottom);
    const QFont font = SheetFont(this->font(), 10);
    p.setFont(font);
    for (int k = 0; k < 32; ++k) {
        const SheetRect cell = g.rows[k];
        p.drawLine(tableLeft, cell.bottom, g.inner.right, cell.bottom);
        // Row 0 shows the header captions; row k shows day k from index k-1 of the label and text
        // arrays.
        const QString date = k == 0 ? LoadResString(AnalysisIds::kStrCurveDate) : m_labels[k - 1];
        const QString value = k == 0 ? LoadResString(AnalysisIds::kStrCurveData) : m_texts[k - 1];
        DrawCellText(p, ToQRect(g.DateCell(k)), date);
        DrawCellText(p, ToQRect(cell), value);
    }
    p.drawRect(ToQRect(g.chart));
    p.setFont(font);
    const QFontMetrics fm(font);
    // Each title's rectangle is exactly its text advance wide and one line high. That rectangle is
    // stored for hit-testing and then used to draw the text centred.
    auto place = [&](int t, int x, int y) {
        titleRects[t] = {x, y, x + fm.horizontalAdvance(m_titles[t]), y + fm.height()};
        p.drawText(ToQRect(titleRects[t]), Qt::AlignCenter | Qt::TextSingleLine, m_titles[t]);
    };
    place(0, g.chart.left + 30, g.chart.top + 20);
    place(1, titleRects[0].right + 30, titleRects[0].top);
    place(2, titleRects[1].right + 30, titleRects[1].top);
    place(3, titleRects[1].left, titleRects[1].bottom + 20);
    DrawCurve(p, g);
}

void CDlgDayWaveMy::DrawCellText(QPainter& p, const QRect& cell, const QString& text)
{
    // The CJK fonts' line box is taller than a row, so the text is centred on
    // its ink instead, clear of the lines above, left and below; one height of
    // ink for every cell keeps a row's texts on one baseline.
    static const QString kTallest = u"日期数据月0123456789-."_s;
    // The room skips the cell's top and left lines (1 pixel each) and keeps 1 pixel clear of the
    // bottom line.
    const QRect room = cell.adjusted(1, 1, 0, -1);
    QFont font = p.font();
    QRect ink;
    int width = 0;
    // The font shrinks in half-point steps until the reference ink height and this text's width
    // both fit. It stops at 6 points whatever the fit, so a very small cell still gets text.
    for (double points = font.pointSizeF();; points -= 0.5) {
        font.setPointSizeF(points);
        const QFontMetrics fm(font);
        ink = fm.tightBoundingRect(kTallest);
        width = fm.horizontalAdvance(text);
        if ((ink.height() <= room.height() && width <= room.width()) || points <= 6.0)
            break;
    }
    // This centres the reference ink vertically; ink.top() is negative above the baseline. For
    // example, with room top 100, room height 18, ink height 12 and ink top -11, the baseline is
    // 100 + 3 + 11 = 114.
    const int baseline = room.top() + (room.height() - ink.height()) / 2 - ink.top();
    p.save();
    p.setFont(font);
    // Horizontal centring uses this text's own advance. A text wider than the room at 6 points
    // gives a negative offset and overhangs both sides.
    p.drawText(QPoint(room.left() + (room.width() - width) / 2, baseline), text);
    p.restore();
}

void CDlgDayWaveMy::DrawCurve(QPainter& p, const DayWaveGeometry& g) const
{
    const DayWaveChart chart(g.chart, m_lower, m_upper);
    const QPoint o = chart.Origin();
    // m is the origin x plus 238. m + 258 puts the x-axis end 496 pixels right of the origin, and
    // m - 251 is 13 pixels left of the y-axis.
    const int m = o.x() + 238;
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(o.x(), o.y() - 340, o.x(), o.y());
    p.drawLine(o.x(), o.y(), m + 258, o.y());
    const QFont font = SheetFont(this->font(), 8);
    p.setFont(font);
    const QFontMetrics fm(font);
    // Eleven labels (k = 0..10) with 3-pixel ticks. Each label is right-aligned to end 13 pixels
    // left of the axis and is centred on its tick's y.
    for (int k = 0; k <= 10; ++k) {
        const int y = chart.LabelY(k);
        const QString text = chart.LabelText(k);
        const int w = fm.horizontalAdvance(text) + 2;
        p.drawText(QRect(m - 251 - w, y - 4 - fm.height() / 2 + 4, w, fm.height()), Qt::AlignRight | Qt::AlignTop,
                   text);
        p.drawLine(o.x(), y, o.x() + 3, y);
    }
    // Day numbers go in 16x20 boxes whose left edge is the day's x, just under the axis, with a
    // 3-pixel tick above each one.
    for (int d = 1; d <= 31; ++d) {
        const int x = chart.DayX(d);
        p.drawText(QRect(x, o.y(), 16, 20), Qt::AlignCenter | Qt::TextSingleLine, QString::number(d));
        p.drawLine(x, o.y(), x, o.y() - 3);
    }
    const QList<QPoint> points = DayWavePoints(chart, m_labels, m_texts, m_values);
    p.setPen(QPen(QColor(255, 0, 0), 1.0));
    // DayWavePoints gets the labels and texts as well as the values, so the number of points can
    // be smaller than the number of days.
    if (points.size() == 1) {
        // One day gives no curve: a marker shows where its value lies.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(255, 0, 0));
        p.drawEllipse(QPointF(points.first()), 3.0, 3.0);
        p.restore();
        return;
    }
    // The path is made from the first Bezier point followed by groups of three (two control points
    // and an end point). The loop ignores a trailing group of fewer than three.
    const QList<QPointF> bezier = CardinalSplineBezier(points);
    if (bezier.isEmpty())
        return;
    QPainterPath path(bezier.first());
    for (qsizetype i = 1; i + 2 < bezier.size(); i += 3)
        path.cubicTo(bezier[i], bezier[i + 1], bezier[i + 2]);
    // The spline swings past a value at a limit; it stays inside the axes
    // instead of running over the day numbers and the titles.
    p.save();
    // The clip rectangle spans the y-axis height of 340 pixels and the x-axis length of 496 pixels
    // from the origin.
    p.setClipRect(QRect(QPoint(o.x(), o.y() - 340), QPoint(m + 258, o.y())));
    p.drawPath(path);
    p.restore();
}

void CDlgDayWaveMy::mousePressEvent(QMouseEvent* event)
{
    ClickAt(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void CDlgDayWaveMy::ClickAt(QPoint p)
{
    // A day count above 0 means a day's value cell was hit. rows[day] is its row, because rows[0]
    // is the header.
    const int day = m_geometry.DayAt(p);
    // Days past the month's end have empty labels and open no editor. A click there only commits
    // and closes an open value editor.
    if (day > 0 && !m_labels[day - 1].isEmpty()) {
        // Any earlier day's edit is committed while m_editDay still points at it, before the index
        // moves to the new day.
        CommitValueEditor();
        m_editDay = day - 1;
        m_valueEditor->setText(m_texts[day - 1]);
        // The editor sits 1 pixel inside the cell, so the table lines stay visible around it.
        const SheetRect cell = m_geometry.rows[day].Adjusted(-1);
        m_valueEditor->setGeometry(ToQRect(cell));
        m_valueEditor->show();
        m_valueEditor->selectAll();
        m_valueEditor->setFocus();
    } else if (m_valueEditor->isVisible()) {
        CommitValueEditor();
        m_valueEditor->hide();
        m_editDay = -1;
    }
    int title = -1;
    // The title hit rectangles come from the last window paint; they are empty until the first
    // paint. The day and title checks are separate, so one click can close one editor and open the
    // other.
    for (int t = 0; t < 4 && title < 0; ++t) {
        if (m_titleRects[t].Contains(p))
            title = t;
    }
    if (title >= 0) {
        CommitTitleEditor();
        m_editTitle = title;
        m_titleEditor->setText(m_titles[title]);
        const SheetRect r = m_titleRects[title].Adjusted(1);
        // A short title still gets an editor at least 60 pixels wide, so there is room to type.
        m_titleEditor->setGeometry(r.left, r.top, std::max(r.Width(), 60), r.Height());
        m_titleEditor->show();
        m_titleEditor->selectAll();
        m_titleEditor->setFocus();
    } else if (m_titleEditor->isVisible()) {
        CommitTitleEditor();
        m_titleEditor->hide();
        m_editTitle = -1;
    }
}

void CDlgDayWaveMy::CommitValueEditor()
{
    // Without a day being edited (-1, as CloseEditors leaves it), nothing is written.
    if (m_editDay < 0 || m_editDay > 30)
        return;
    m_texts[m_editDay] = m_valueEditor->text();
    // Text that is not a number is kept as typed, but its value becomes 0.
    m_values[m_editDay] = DayTextValue(m_texts[m_editDay]).value_or(0);
    update();
}

void CDlgDayWaveMy::CommitTitleEditor()
{
    if (m_editTitle < 0 || m_editTitle > 3)
        return;
    m_titles[m_editTitle] = m_titleEditor->text();
    update();
}

CDlgDayWave::CDlgDayWave(const ProgramFolder& folder, QWidget* parent) : QDialog(parent), m_folder(folder)
{
    setWindowTitle(Text(UiTexts::kCaption));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // Until a generation fills m_month, the titles show the default element and the station
    // "00001".
    m_month.element = LoadResString(AnalysisIds::kStrDefaultCurveElement);
    m_month.station = u"00001"_s;
    m_stationNumber = u"00001"_s;

    m_btnGenerate = AnalysisWidgets::MakeButton(kDialogId, kBtnGenerate);
    m_btnExport = AnalysisWidgets::MakeButton(kDialogId, kBtnExport);
    m_btnSet = AnalysisWidgets::MakeButton(kDialogId, kBtnSet);
    m_sheet = new CDlgDayWaveMy;
    m_sheet->setObjectName(Named(kSheet, "sheet"));
    m_editLower = new QLineEdit;
    m_editLower->setObjectName(Named(kEditLower, "edit"));
    m_editUpper = new QLineEdit;
    m_editUpper->setObjectName(Named(kEditUpper, "edit"));
    // Only the two limit edits get a fixed width of 80 pixels; the combos keep their natural size.
    for (QLineEdit* edit : {m_editLower, m_editUpper})
        edit->setFixedWidth(80);
    m_comboMonth = new QComboBox;
    m_comboMonth->setObjectName(Named(kComboMonth, "combo"));
    m_comboDays = new QComboBox;
    m_comboDays->setObjectName(Named(kComboDays, "combo"));
    // Item index is the day count minus 28: 28 gives 0 and 31 gives 3. Other code relies on this
    // when it calls setCurrentIndex(days - 28).
    m_comboDays->addItems({u"28"_s, u"29"_s, u"30"_s, u"31"_s});

    auto* top = new QHBoxLayout;
    top->addWidget(m_btnGenerate);
    top->addWidget(m_btnExport);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 6, 3, 5);
    layout->addLayout(top);
    layout->addWidget(m_sheet, 1);
    layout->addLayout(LimitRow());

    // Enter belongs to the box it is typed in (a day's value, a title, a limit),
    // never to a button of the dialog.
    for (COffice2003Button* button : {m_btnGenerate, m_btnExport, m_btnSet}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_btnGenerate, &QPushButton::clicked, this, &CDlgDayWave::OnGenerate);
    connect(m_btnExport, &QPushButton::clicked, this, &CDlgDayWave::ExportPicture);
    connect(m_btnSet, &QPushButton::clicked, this, &CDlgDayWave::OnSet);
    for (QLineEdit* edit : {m_editLower, m_editUpper})
        connect(edit, &QLineEdit::returnPressed, this, &CDlgDayWave::OnSet);
}

// The limits of the curve's scale, the month and its number of days, and Set.
QHBoxLayout* CDlgDayWave::LimitRow()
{
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(Text(kLabelLower)));
    bottom->addWidget(m_editLower);
    bottom->addSpacing(8);
    bottom->addWidget(new QLabel(Text(kLabelUpper)));
    bottom->addWidget(m_editUpper);
    bottom->addSpacing(8);
    bottom->addWidget(new QLabel(Text(kLabelMonth)));
    bottom->addWidget(m_comboMonth);
    bottom->addSpacing(8);
    bottom->addWidget(new QLabel(Text(kLabelDays)));
    bottom->addWidget(m_comboDays);
    bottom->addSpacing(8);
    bottom->addWidget(m_btnSet);
    bottom->addStretch(1);
    return bottom;
}

void CDlgDayWave::OnInitDialog()
{
    // exec calls this each time, and the guard stops the second call from adding the twelve month
    // items again or resetting the month.
    if (m_initDone)
        return;
    m_initDone = true;
    m_editLower->setText(u"0"_s);
    m_editUpper->setText(u"100"_s);
    const QString item = LoadResString(AnalysisIds::kStrMonthItem);
    // Items are added in month order, so index month - 1 selects a month.
    for (int month = 1; month <= 12; ++month)
        m_comboMonth->addItem(FormatText(item, {month}));
    const QDate today = QDate::currentDate();
    m_month.year = today.year();
    m_month.month = today.month();
    m_month.days = DaysInMonth(m_month.year, m_month.month);
    const QString label = LoadResString(AnalysisIds::kStrCurveDayLabel);
    // Only the current month's days get a label and a "-" text; for example, a 30-day month leaves
    // index 30 empty.
    for (int i = 0; i < 31; ++i) {
        const bool inMonth = i < m_month.days;
        m_month.labels[i] = inMonth ? FormatText(label, {m_month.month, i + 1}) : QString();
        m_month.texts[i] = inMonth ? u"-"_s : QString();
        m_month.values[i] = 0;
    }
    m_comboMonth->setCurrentIndex(m_month.month - 1);
    m_comboDays->setCurrentIndex(m_month.days - 28);
    // The window is sized 30 pixels wider and 110 pixels taller than the sheet's box, which leaves
    // room for the button row and the limit row.
    ScreenFit::SizeWindow(this, QSize(DayWaveGeometry::kBoxWidth + 30, DayWaveGeometry::kBoxHeight + 110));
    OnSet();
}

int CDlgDayWave::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CDlgDayWave::OnGenerate()
{
    // The data dialog gets this dialog as its target; on success its WriteBack writes m_month and
    // m_stationNumber directly before accepting.
    CDlgDayWaveSel dlg(m_folder, this);
    dlg.SetTarget(this);
    dlg.SetConnectionString(m_settings);
    dlg.StationList() = m_stations;
    if (dlg.exec() == QDialog::Accepted)
        AfterGenerate();
}

void CDlgDayWave::AfterGenerate()
{
    // The limits shown come from the generated month and replace whatever was typed. OnSet then
    // reads them back from these edits.
    m_editLower->setText(FormatG(m_month.lower));
    m_editUpper->setText(FormatG(m_month.upper));
    m_comboMonth->setCurrentIndex(m_month.month - 1);
    m_comboDays->setCurrentIndex(m_month.days - 28);
    OnSet();
}

void CDlgDayWave::OnSet()
{
    // The sheet is set anew: an open editor would write its stale text over it.
    m_sheet->CloseEditors();
    // Limits are read from the edit boxes, not from m_month, so values typed by hand take effect
    // on Set.
    m_sheet->SetLimits(EditNumber(m_editLower), EditNumber(m_editUpper));
    m_sheet->SetTitles({FormatText(LoadResString(AnalysisIds::kStrCurveTitle), {m_month.element}),
                        FormatText(LoadResString(AnalysisIds::kStrStationNumberTitle), {m_stationNumber}),
                        FormatText(LoadResString(AnalysisIds::kStrMonthTitle), {m_month.year, m_month.month}),
                        FormatText(LoadResString(AnalysisIds::kStrSiteNameTitle), {m_month.station})});
    m_sheet->SetDays(m_month.labels, m_month.texts, m_month.values);
}

bool CDlgDayWave::ExportPicture()
{
    // A chooser set through SetPathChooser takes the place of the default file dialog for picking
    // the save path.
    return PictureExport::Run(m_sheet->RenderBitmap(), AnalysisIds::kStrCurveSaved,
                              m_choosePath ? m_choosePath : PictureExport::PathChooser(&PictureExport::ChooseBmpPath));
}
