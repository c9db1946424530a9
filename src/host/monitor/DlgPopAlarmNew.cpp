/*
 * Builds and drives the frameless alarm notice. The constructor lays out labels in a grid whose
 * row 0 stays empty for a painted top strip, and names each text label "label" plus its id so it
 * can be found again later. UpdateTexts fills those labels from m_texts by putting values into
 * resource format strings with FormatMarkers, then grows the window to fit. paintEvent draws the
 * strip, a border and the warning picture into the picture label's area, because that label itself
 * holds no pixmap. A press on the close label hides the notice and emits closedByOperator; a press
 * anywhere else starts a drag that keeps the offset taken at the press.
 */
#include "host/monitor/DlgPopAlarmNew.h"

#include "core/monitor/MonitorIds.h"
#include "ui/UiTexts.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"

#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

// Height of the painted strip; grid row 0 is held at least this tall so the labels start below it.
constexpr int kTopBandPx = 6;

const QColor kBackground(242, 242, 242);

// The string's printf markers in turn: "%.*f" takes a number with the
// decimals, "%s" a text.
QString FormatMarkers(QString format, int decimals, std::initializer_list<double> numbers,
                      std::initializer_list<QString> texts)
{
    // Each marker takes the next number or text; once a list runs out, further markers of that
    // kind are copied as they are. Example: "%s above %.*f" with texts {"Pump"}, numbers {3.14159}
    // and decimals 2 gives "Pump above " followed by FormatFixed(3.14159, 2). Other printf markers
    // such as "%d" are never replaced.
    auto number = numbers.begin();
    auto text = texts.begin();
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.mid(i, 4) == u"%.*f"_s && number != numbers.end()) {
            out += FormatFixed(*number++, decimals);
            // Skips the last three characters of "%.*f"; the loop's ++i skips its first.
            i += 3;
        } else if (format.mid(i, 2) == u"%s"_s && text != texts.end()) {
            out += *text++;
            i += 1;
        } else {
            out += format[i];
        }
    }
    return out;
}

// A red warning sign with a bell-shaped mark, 128 × 128 with alpha.
QImage AlarmPicture()
{
    // Premultiplied ARGB filled transparent, so everything outside the triangle stays see-through
    // over the notice's background.
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(64, 8);
    triangle.lineTo(122, 114);
    triangle.lineTo(6, 114);
    triangle.closeSubpath();
    QLinearGradient fill(0, 8, 0, 114);
    fill.setColorAt(0, QColor(255, 120, 90));
    fill.setColorAt(1, QColor(200, 20, 20));
    p.setPen(QPen(QColor(140, 10, 10), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The white bar and dot make the mark inside the triangle, both centred on x = 64.
    p.drawRoundedRect(QRectF(57, 38, 14, 46), 6, 6);
    p.drawEllipse(QPointF(64, 98), 8, 8);
    return image;
}

// The coloured strip along the top edge.
void PaintStrip(QPainter& p, int width)
{
    QLinearGradient g(0, 0, width, 0);
    g.setColorAt(0, QColor(79, 114, 180));
    g.setColorAt(0.6, QColor(120, 170, 230));
    g.setColorAt(1, QColor(230, 80, 60));
    p.fillRect(QRect(0, 0, width, kTopBandPx), g);
}

} // namespace

CDlgPopAlarmNew::CDlgPopAlarmNew()
    : QDialog(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"popAlarm"_s);
    // Showing without activating leaves keyboard focus in whatever window the operator is using
    // when an alarm appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);

    const auto text = [](int id) { return UiTexts::DialogText(kDialogId, id); };
    auto* grid = new QGridLayout(this);
    // No left or top margin, so the strip painted at y 0 and the picture in column 0 meet the
    // window's edges.
    grid->setContentsMargins(0, 0, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    grid->setRowMinimumHeight(0, kTopBandPx);

    const auto makeLabel = [&](int id, const QString& colour) {
        auto* label = new QLabel(text(id));
        // Label and ControlText find the text labels by this object name; no other pointer to them
        // is kept.
        label->setObjectName(u"label%1"_s.arg(id));
        if (!colour.isEmpty())
            label->setStyleSheet(u"color: "_s + colour);
        return label;
    };
    QLabel* station = makeLabel(kStation, u"rgb(79,114,180)"_s);
    QFont bold = station->font();
    bold.setBold(true);
    station->setFont(bold);
    QLabel* close = makeLabel(kClose, QString());
    close->setCursor(Qt::PointingHandCursor);
    close->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 2, 0, 0);
    top->addWidget(station, 1);
    top->addWidget(close);
    // Row 1 spans all three columns; the station name takes the stretch and pushes the close label
    // to the right edge.
    grid->addLayout(top, 1, 0, 1, 3);

    // This label stays empty; its geometry only reserves the place paintEvent draws the picture
    // into.
    m_picFrame = new QLabel;
    m_picFrame->setObjectName(u"label%1"_s.arg(kPicture));
    m_picFrame->setFixedSize(82, 42);
    grid->addWidget(m_picFrame, 2, 0, 4, 1, Qt::AlignTop | Qt::AlignLeft);
    grid->setColumnMinimumWidth(0, 82);

    QLabel* alarm = makeLabel(kAlarm, u"rgb(255,0,0)"_s);
    alarm->setFont(bold);
    grid->addWidget(alarm, 2, 1, 1, 2);
    grid->addWidget(makeLabel(kTime, QString()), 3, 1, 1, 2);
    grid->addWidget(makeLabel(kValue, QString()), 4, 1, 1, 2);
    QLabel* direction = makeLabel(kDirection, QString());
    direction->setWordWrap(true);
    grid->addWidget(direction, 5, 1, 1, 2);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(1, 1);

    m_picture = AlarmPicture();
    setMinimumSize(280, 112);
    // At least 280 × 112 even when the layout's hint is smaller.
    resize(minimumSizeHint().expandedTo(QSize(280, 112)));
}

QLabel* CDlgPopAlarmNew::Label(int id) const
{
    // Null for an id that names no label; ControlText then returns an empty string.
    return findChild<QLabel*>(u"label%1"_s.arg(id));
}

QString CDlgPopAlarmNew::ControlText(int id) const
{
    QLabel* label = Label(id);
    return label ? label->text() : QString();
}

void CDlgPopAlarmNew::UpdateTexts()
{
    Label(kStation)->setText(m_texts.stationName);
    Label(kAlarm)->setText(FormatMarkers(LoadResString(MonitorIds::kStrAlarmLine), 0, {}, {m_texts.elementName}));
    Label(kTime)->setText(FormatMarkers(LoadResString(MonitorIds::kStrTimeLine), 0, {}, {m_texts.timeText}));
    // Above the upper limit is checked first. With upper 10, lower 0 and value 12, the value line
    // shows 12 against 10 with the above-set-value text. A value between the limits leaves both
    // lines as they were.
    if (m_texts.upper < m_texts.value) {
        Label(kValue)->setText(FormatMarkers(LoadResString(MonitorIds::kStrValueLine), m_texts.decimals, {m_texts.value, m_texts.upper}, {m_texts.unit}));
        Label(kDirection)->setText(FormatMarkers(LoadResString(MonitorIds::kStrAboveSetValue), 0, {}, {m_texts.elementName}));
    } else if (m_texts.value < m_texts.lower) {
        Label(kValue)->setText(FormatMarkers(LoadResString(MonitorIds::kStrValueLine), m_texts.decimals, {m_texts.value, m_texts.lower}, {m_texts.unit}));
        Label(kDirection)->setText(FormatMarkers(LoadResString(MonitorIds::kStrBelowSetValue), 0, {}, {m_texts.elementName}));
    }
    // Longer texts widen the notice rather than being cut.
    resize(size().expandedTo(sizeHint()));
    update();
}

void CDlgPopAlarmNew::paintEvent(QPaintEvent* event)
{
    // The base paint goes first, so the strip, border and picture are drawn over the auto-filled
    // background.
    QDialog::paintEvent(event);
    QPainter p(this);
    PaintStrip(p, width());
    p.setPen(QColor(150, 160, 175));
    // Shrunk by 1 so the right and bottom border lines fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!m_picture.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect frame = m_picFrame->geometry();
        const int side = std::min(frame.width(), frame.height());
        // The picture is drawn square at the frame's smaller side and centred across it: in the 82
        // × 42 frame it is 42 wide, shifted (82 - 42) / 2 = 20 to the right and aligned to the
        // top.
        p.drawImage(QRect(frame.x() + (frame.width() - side) / 2, frame.y(), side, side), m_picture);
    }
}

void CDlgPopAlarmNew::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The close label is a child of the dialog, so its geometry and the press position share the
    // dialog's coordinates.
    if (QLabel* close = Label(kClose); close && close->geometry().contains(event->position().toPoint())) {
        // Only hidden, not deleted; the signal lets the owner report the acknowledgement.
        hide();
        emit closedByOperator();
        return;
    }
    m_dragging = true;
    // Keeping the offset between the cursor and the frame's corner leaves the grabbed point under
    // the cursor while mouseMoveEvent moves the window.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CDlgPopAlarmNew::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void CDlgPopAlarmNew::mouseReleaseEvent(QMouseEvent*)
{
    // The release of any button ends the drag.
    m_dragging = false;
}
