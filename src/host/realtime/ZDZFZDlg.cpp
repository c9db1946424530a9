/*
 * Builds the evaporation-station panel in code. The constructor creates two level meters, fifteen
 * read-outs (six in a two-column, three-row grid and nine hidden), a relay group and an actuator
 * group, then lays them out at the wide width. UpdatePanel is a static entry point: it writes a
 * 16-value record into the meters and read-outs and, when both extra and flags arrive, redraws
 * lamps from RealtimeTexts look-ups. It records each picture id in m_relayLamp and m_actuatorLamp
 * so the getters can report what is shown. ArrangeFor switches between a wide layout and a stacked
 * one depending on the width.
 */
#include "host/realtime/ZDZFZDlg.h"

#include "host/realtime/ModelPanels.h"
#include "ui/UiTexts.h"
#include "core/common/ResStrings.h"
#include "core/realtime/RealtimeIds.h"
#include "core/realtime/RealtimeTexts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>

using namespace Qt::StringLiterals;

namespace {

using namespace RealtimeIds;

// Label ids of the panel's texts (the template's labels without a control).
constexpr int kTextRelayGroup = 2001;
constexpr int kTextDeviceGroup = 2002;
constexpr int kTextValve = 2003;
constexpr int kTextReplenish = 2004;
constexpr int kTextPump = 2005;
constexpr int kTextInitialState = 1242;

const QColor kBackground(250, 250, 240);
constexpr QSize kReadOutSize(140, 60);
constexpr QSize kLevelSize(150, 272);
constexpr int kGap = 6;
// Read-outs start to the right of the two meters: 2 * (150 + 6) + 6 = 318.
constexpr int kReadLeft = 2 * (kLevelSize.width() + kGap) + kGap;
// The groups start after two read-out columns: 318 + 2 * (140 + 6) + 6 = 616.
constexpr int kGroupLeft = kReadLeft + 2 * (kReadOutSize.width() + kGap) + kGap;
constexpr int kGroupWidth = 250;
constexpr int kRelayHeight = 112;
constexpr int kDeviceHeight = 148;

QString Text(int control)
{
    return UiTexts::DialogText(kDlgEvaporation, control);
}

} // namespace

// Any id other than green or red gives the grey lamp. The gradient centre sits up and to the left
// of the circle's middle to give a highlight, and the 16 x 15 size matches the fixed label size
// set in SetLamp.
QPixmap CZDZFZDlg::LampPicture(int id)
{
    QColor centre(170, 170, 170);
    QColor rim(110, 110, 110);
    if (id == kLampGreen) {
        centre = QColor(120, 235, 120);
        rim = QColor(20, 140, 30);
    } else if (id == kLampRed) {
        centre = QColor(255, 130, 120);
        rim = QColor(190, 20, 20);
    }
    QPixmap picture(16, 15);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient fill(QPointF(6, 5), 9);
    fill.setColorAt(0, centre.lighter(130));
    fill.setColorAt(1, rim);
    p.setBrush(fill);
    p.setPen(rim.darker(130));
    p.drawEllipse(QRectF(1, 0.5, 14, 14));
    return picture;
}

CZDZFZDlg::CZDZFZDlg(QWidget* parent, const ControlFactory& factory) : QWidget(parent)
{
    // paintEvent fills the whole rectangle with kBackground, so Qt does not need to clear the
    // widget before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    BuildLevels(factory);
    BuildReadOuts(factory);
    BuildRelays();
    BuildActuators();
    // Starts in the wide layout; the owner can call ArrangeFor again for a narrower page.
    ArrangeFor(WideWidth());
}

// The water levels now and yesterday.
void CZDZFZDlg::BuildLevels(const ControlFactory& factory)
{
    for (int i = 0; i < 2; ++i) {
        auto* level = new CKeswyn(this);
        // Meters sit side by side at x = 0 and x = 156, each 150 x 272.
        level->setGeometry(QRect(QPoint(i * (kLevelSize.width() + kGap), 0), kLevelSize));
        // If Create fails, the title, unit and range are not set, but the pointer is still stored;
        // UpdatePanel writes only to meters whose Control() is set.
        if (level->Create(factory)) {
            level->SetTile(FitPanelTitle(LoadResString(i == 0 ? kStrWaterLevelNow : kStrWaterLevelYesterday),
                                         kLevelSize.width()));
            level->SetUnit(u"mm"_s);
            level->SetRange(0, 1000);
            level->SetColorType(6);
        }
        m_levels[static_cast<size_t>(i)] = level;
    }
}

// Read-outs: today's and yesterday's in two columns, the rest hidden.
void CZDZFZDlg::BuildReadOuts(const ControlFactory& factory)
{
    static const char16_t* const kHiddenTitles[] = {u"昨日蒸发", u"今日溢流", u"今日雨量", u"前时蒸发", u"前时溢流",
                                                    u"前时雨量", u"上时蒸发", u"上时溢流", u"上时雨量"};
    for (int i = 0; i < 15; ++i) {
        auto* readOut = new CFerrow(this);
        if (i < 6) {
            // Read-out i goes to column i % 2 and row i / 2, 24 pixels down. For example, i = 3
            // lands at x = 318 + 146 = 464 and y = 66 + 24 = 90.
            const QPoint at(kReadLeft + (i % 2) * (kReadOutSize.width() + kGap),
                            (i / 2) * (kReadOutSize.height() + kGap) + 24);
            readOut->setGeometry(QRect(at, kReadOutSize));
        } else {
            // The nine hidden read-outs are stacked at the origin and never shown by this code.
            readOut->setGeometry(QRect(QPoint(0, 0), kReadOutSize));
            readOut->hide();
        }
        if (readOut->Create(factory)) {
            // The six visible titles come from consecutive resource ids starting at kStrRainToday.
            // The hidden ones take kHiddenTitles[i - 6], whose nine entries cover i = 6 to 14.
            readOut->SetTile(i < 6 ? LoadResString(kStrRainToday + static_cast<unsigned>(i))
                                   : QString::fromUtf16(kHiddenTitles[i - 6]));
            readOut->SetUnit(u"mm"_s);
            readOut->SetPrecision(1);
        }
        m_readOuts[static_cast<size_t>(i)] = readOut;
    }
}

// Relay lamps: the name above, the lamp with its relay number below.
void CZDZFZDlg::BuildRelays()
{
    auto* relays = new QGroupBox(Text(kTextRelayGroup), this);
    // Both group boxes are kept so that ArrangeFor can move them later.
    m_relays = relays;
    auto* relayGrid = new QGridLayout(relays);
    // Relay columns run valve, replenish, pump, so flags[i] in UpdatePanel drives the lamp in
    // column i in this order.
    const int relayNames[] = {kTextValve, kTextReplenish, kTextPump};
    for (int i = 0; i < 3; ++i) {
        auto* name = new QLabel(Text(relayNames[i]), relays);
        name->setAlignment(Qt::AlignCenter);
        relayGrid->addWidget(name, 0, i);
        auto* lampRow = new QWidget(relays);
        auto* row = new QHBoxLayout(lampRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        m_relayPictures[static_cast<size_t>(i)] = new QLabel(lampRow);
        SetLamp(m_relayPictures[static_cast<size_t>(i)], kLampGreen);
        // The recorded id must follow every SetLamp call, because RelayLamp reports this array and
        // not the picture itself.
        m_relayLamp[static_cast<size_t>(i)] = kLampGreen;
        row->addStretch();
        row->addWidget(m_relayPictures[static_cast<size_t>(i)]);
        // The relay number is zero-padded to two digits: i = 0 gives "JK01".
        row->addWidget(new QLabel(u"JK%1"_s.arg(i + 1, 2, 10, QChar(u'0')), lampRow));
        row->addStretch();
        relayGrid->addWidget(lampRow, 1, i);
    }
}

// Actuators: name, state picture and state text in a row each.
void CZDZFZDlg::BuildActuators()
{
    auto* devices = new QGroupBox(Text(kTextDeviceGroup), this);
    m_devices = devices;
    auto* deviceGrid = new QGridLayout(devices);
    // Column 2 stretches, so the state text takes the spare width.
    deviceGrid->setColumnStretch(2, 1);
    // Actuator rows run replenish, pump, valve, which is not the relay order; extra[i] in
    // UpdatePanel drives row i.
    const int deviceNames[] = {kTextReplenish, kTextPump, kTextValve};
    for (int i = 0; i < 3; ++i) {
        deviceGrid->addWidget(new QLabel(Text(deviceNames[i]), devices), i, 0);
        auto* picture = new QLabel(devices);
        SetLamp(picture, kLampGreen);
        m_actuatorLamp[static_cast<size_t>(i)] = kLampGreen;
        deviceGrid->addWidget(picture, i, 1);
        auto* text = new QLabel(Text(kTextInitialState), devices);
        deviceGrid->addWidget(text, i, 2);
        m_actuatorPictures[static_cast<size_t>(i)] = picture;
        m_actuatorTexts[static_cast<size_t>(i)] = text;
    }
}

int CZDZFZDlg::WideWidth()
{
    return kGroupLeft + kGroupWidth + 2;
}

void CZDZFZDlg::ArrangeFor(int width)
{
    // Wide layout: the relay group sits at (616, 0), 250 x 112, with the device group below it at
    // y = 124, 148 high. The widget is fixed at 868 x 272, the meters' height.
    if (width >= WideWidth()) {
        m_relays->setGeometry(kGroupLeft, 0, kGroupWidth, kRelayHeight);
        m_devices->setGeometry(kGroupLeft, kRelayHeight + 12, kGroupWidth, kDeviceHeight);
        setFixedSize(WideWidth(), kLevelSize.height());
        return;
    }
    // Stacked layout: top = 272 + 12 = 284. Both groups are 148 high, side by side at x = 0 and x
    // = 262, and the widget is fixed at 616 x 432.
    const int top = kLevelSize.height() + 2 * kGap;
    m_relays->setGeometry(0, top, kGroupWidth, kDeviceHeight);
    m_devices->setGeometry(kGroupWidth + 2 * kGap, top, kGroupWidth, kDeviceHeight);
    setFixedSize(kGroupLeft, top + kDeviceHeight);
}

void CZDZFZDlg::SetLamp(QLabel* label, int id)
{
    label->setPixmap(LampPicture(id));
    label->setFixedSize(16, 15);
}

QString CZDZFZDlg::ActuatorText(int i) const
{
    return m_actuatorTexts[static_cast<size_t>(i)]->text();
}

bool CZDZFZDlg::UpdatePanel(const double values[16], CZDZFZDlg* panel, int FacIndex, int currentFacIndex,
                            const int* extra, const int* flags)
{
    // The method is static, so the caller passes the panel. Records for any station other than the
    // current one change nothing.
    if (!panel || FacIndex != currentFacIndex)
        return false;
    // Values go as they are: the missing value shows as its number here.
    for (int i = 0; i < 2; ++i) {
        if (panel->m_levels[static_cast<size_t>(i)]->Control())
            panel->m_levels[static_cast<size_t>(i)]->SetValue(values[i], QString());
    }
    // values[2] to values[15] go to read-outs 0 to 13; read-out 14 receives nothing here.
    for (int i = 0; i < 14; ++i) {
        if (panel->m_readOuts[static_cast<size_t>(i)]->Control())
            panel->m_readOuts[static_cast<size_t>(i)]->SetValue(values[i + 2], QString());
    }
    if (extra && flags) {
        // Relay lamps always follow flags. An actuator keeps its picture, text and recorded id
        // when ActuatorState gives no look for its extra value.
        for (size_t i = 0; i < 3; ++i) {
            panel->m_relayLamp[i] = RealtimeTexts::RelayLamp(flags[i]);
            panel->SetLamp(panel->m_relayPictures[i], panel->m_relayLamp[i]);
            if (const auto look = RealtimeTexts::ActuatorState(extra[i])) {
                panel->m_actuatorLamp[i] = look->lamp;
                panel->SetLamp(panel->m_actuatorPictures[i], look->lamp);
                panel->m_actuatorTexts[i]->setText(LoadResString(look->text));
            }
        }
    }
    return true;
}

void CZDZFZDlg::paintEvent(QPaintEvent* /*event*/)
{
    // The fill covers the whole widget, which is what the opaque-paint attribute set in the
    // constructor relies on.
    QPainter(this).fillRect(rect(), kBackground);
}
