#include "host/shell/TipsPannelDlg.h"

#include "host/shell/ReportList.h"
#include "host/shell/ShellPictures.h"

#include "ui/UiTexts.h"
#include "core/common/ResStrings.h"
#include "core/registry/StationRecord.h"
#include "core/shell/ClockText.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QWindow>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace HostIds;

namespace {

constexpr int kList = 1007;
constexpr int kLabelTime = 1006;

// The phase of the running light is one for the program, as there is one panel.
int g_lightPhase = 0;

QString Text(int control)
{
    return UiTexts::DialogText(CTipsPannelDlg::kDialogId, control);
}

// A segment of the running light: grey when unlit, bright green with a dark
// red rim when lit.
QPixmap Segment(bool lit)
{
    QPixmap pixmap(40, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(lit ? QColor(128, 0, 0) : QColor(128, 128, 128), 1.5));
    painter.setBrush(lit ? QColor(0, 255, 64) : QColor(200, 200, 200));
    painter.drawRoundedRect(QRectF(1, 1, 38, 8), 3, 3);
    return pixmap;
}

} // namespace

CTipsPannelDlg::CTipsPannelDlg(const StationLookup& lookup, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_lookup(lookup)
{
    setWindowTitle(Text(UiTexts::kCaption));
    setWindowIcon(ShellPictures::AppIcon());
    m_unlit = Segment(false);
    m_lit = Segment(true);

    m_list = new QTreeWidget;
    m_list->setObjectName(u"list%1"_s.arg(kList));
    MakeReportList(m_list,
                   {LoadResString(kStrElement), LoadResString(kStrCurrentValue), LoadResString(kStrElementUnit)},
                   {115, 100, 90});
    // The units are short: their column takes what the names leave.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* lights = new QHBoxLayout;
    lights->setSpacing(4);
    for (QLabel*& segment : m_segments) {
        segment = new QLabel;
        segment->setPixmap(m_unlit);
        lights->addWidget(segment);
    }
    lights->addStretch();
    m_labelTime = new QLabel(u"-"_s);
    // Room for a whole time from the start: the panel keeps its size and place.
    m_labelTime->setMinimumWidth(m_labelTime->fontMetrics().horizontalAdvance(u"0000-00-00 00:00:00"_s) + 4);
    lights->addWidget(new QLabel(Text(kLabelTime)));
    lights->addWidget(m_labelTime);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_list, 1);
    layout->addLayout(lights);
    resize(sizeHint().expandedTo(QSize(330, 250)));

    connect(&m_timer, &QTimer::timeout, this, &CTipsPannelDlg::OnTimer);
    m_timer.start(kLightInterval);
}

void CTipsPannelDlg::PlaceOnScreen()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The status bar's right end holds the clock and the notes that must stay in sight.
    QRect statusBar;
    if (const auto* main = qobject_cast<const QMainWindow*>(parentWidget())) {
        if (const QStatusBar* bar = main->statusBar(); bar && bar->isVisible())
            statusBar = QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    }
    move(TipsPanelModel::Placement(screen->availableGeometry(), frameGeometry().size(), statusBar));
    // Until the window is shown its frame is not known: the title bar would
    // hang below the screen's edge.
    m_placeWhenFramed = !isVisible();
}

void CTipsPannelDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_placeWhenFramed && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool CTipsPannelDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Exposed, the window is mapped and framed: its frame's size is known now.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        if (m_placeWhenFramed)
            PlaceOnScreen();
    }
    return QDialog::eventFilter(watched, event);
}

bool CTipsPannelDlg::UpdateValues(const double values[TipsPanelModel::kChannels], const QString& timeText)
{
    for (const int row : m_model.UpdateValues(values)) {
        if (QTreeWidgetItem* item = m_list->topLevelItem(row))
            item->setText(1, m_model.Rows()[row].value);
    }
    m_labelTime->setText(timeText.isEmpty() ? DateTimeText(QDateTime::currentDateTime()) : timeText);
    return true;
}

int CTipsPannelDlg::OnStationChanged(const CStationRecord& station)
{
    const CStationRecord copy = station;
    m_model.SetStation(copy, m_lookup);
    // Without a station (none added yet) the panel keeps its own caption
    // rather than the blank record's placeholder name.
    setWindowTitle(copy.FacIndex >= 1 ? m_model.Caption() : Text(UiTexts::kCaption));
    m_labelTime->setText(u"-"_s);
    m_list->clear();
    for (const TipsPanelModel::Row& row : m_model.Rows())
        new QTreeWidgetItem(m_list, {row.name, row.value, row.unit});
    // Long element names widen their column rather than lose their end.
    int nameWidth = 115;
    for (const TipsPanelModel::Row& row : m_model.Rows())
        nameWidth = qMax(nameWidth, m_list->fontMetrics().horizontalAdvance(row.name) + 16);
    m_list->header()->resizeSection(0, nameWidth);
    // What the station sent last stands until its next record.
    double values[TipsPanelModel::kChannels];
    QString timeText;
    if (m_newest && m_newest(copy.FacIndex, values, timeText))
        UpdateValues(values, timeText);
    update();
    return 0;
}

void CTipsPannelDlg::OnTimer()
{
    g_lightPhase = (g_lightPhase + 1) % kSegments;
    for (int i = 0; i < kSegments; ++i)
        m_segments[i]->setPixmap(i == g_lightPhase ? m_lit : m_unlit);
}

int CTipsPannelDlg::LitSegment() const
{
    for (int i = 0; i < kSegments; ++i) {
        if (m_segments[i]->pixmap().cacheKey() == m_lit.cacheKey())
            return i;
    }
    return -1;
}

QString CTipsPannelDlg::UpdateTimeText() const
{
    return m_labelTime->text();
}

void CTipsPannelDlg::FadeOut()
{
    if (m_fade)
        return;
    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade->setDuration(kFadeMs);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        m_closing = true;
        hide();
        m_closing = false;
        setWindowOpacity(1.0);
        m_fade->deleteLater();
        m_fade = nullptr;
    });
    m_fade->start();
}

void CTipsPannelDlg::ShowAgain(bool activate)
{
    if (m_fade) {
        m_fade->stop();
        m_fade->deleteLater();
        m_fade = nullptr;
        setWindowOpacity(1.0);
    }
    m_layer.Show(this);
    if (activate && isVisible() && m_layer.CurrentPlace() == NoticeLayer::Place::OnTop)
        activateWindow();
}

void CTipsPannelDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        FadeOut();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CTipsPannelDlg::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    FadeOut();
}
