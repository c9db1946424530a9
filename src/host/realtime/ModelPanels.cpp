/*
 * Fits element titles into the meters' title bands and drives the three element panels that each
 * wrap one display control. FitPanelTitle picks a one-line, two-line or cut form of a title, and
 * TitleBandGrowth turns that form into extra panel height, which each panel's SetTitle adds
 * through Host before it hands the fitted title to its control. Each panel's constructor sizes it,
 * creates the control and shows kNoValueText. Value setters go through Changes, which remembers
 * the last value and text per slot and skips control calls that would repeat them.
 */
#include "host/realtime/ModelPanels.h"

#include "core/common/ResStrings.h"
#include "core/realtime/RealtimeTexts.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

// Shown until the station's first reading, so that no meter reads as 0 or calm.
const QString kNoValueText = u"\u2500"_s;

namespace {

// A face at an exact pixel size, with fallback families in case the first is not installed.
QFont TitleFace(int pixels)
{
    QFont font;
    font.setFamilies({u"Noto Sans CJK SC"_s, u"Noto Sans"_s, u"DejaVu Sans"_s});
    font.setPixelSize(pixels);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The meters' title faces: 13 pixels down to 10 (the display controls' own rule).
constexpr int kLargestTitlePixels = 13;
constexpr int kSmallestTitlePixels = 10;

// Zero for an empty list.
int Widest(const QFontMetrics& metrics, const QStringList& lines)
{
    int w = 0;
    for (const QString& line : lines)
        w = std::max(w, metrics.horizontalAdvance(line));
    return w;
}

// The face the meter draws those lines in within a band of that width.
QFont FaceFor(const QStringList& lines, int width)
{
    // Only 13, 12 and 11 pixels are measured; when none fits, 10 pixels is returned without a
    // check.
    for (int pixels = kLargestTitlePixels; pixels > kSmallestTitlePixels; --pixels) {
        const QFont face = TitleFace(pixels);
        if (Widest(QFontMetrics(face), lines) <= width - 6)
            return face;
    }
    return TitleFace(kSmallestTitlePixels);
}

} // namespace

QString FitPanelTitle(const QString& title, int width)
{
    // The meters shrink a long title down to their smallest title face; what
    // does not fit even then goes onto a second line at a blank, and only
    // what does not fit on two lines is cut.
    const QFontMetrics smallest(TitleFace(kSmallestTitlePixels));
    // Six pixels of the band are kept free, so a 118-pixel meter leaves 112 for text.
    const int room = width - 6;
    if (smallest.horizontalAdvance(title) <= room)
        return title;
    QString best;
    int bestWidth = 0;
    // Tries a split at each blank in turn and stops when indexOf returns -1. A blank at index 0
    // ends the loop at once, so no split ever leaves an empty first line.
    for (qsizetype at = title.indexOf(u' '); at > 0; at = title.indexOf(u' ', at + 1)) {
        const QStringList lines{title.left(at), title.mid(at + 1)};
        const int w = Widest(smallest, lines);
        // Keeps the split whose wider line is narrowest, which gives the most even pair of lines;
        // on a tie the earlier blank wins.
        if (w <= room && (best.isEmpty() || w < bestWidth)) {
            best = lines.join(u'\n');
            bestWidth = w;
        }
    }
    if (!best.isEmpty())
        return best;
    // No blank gives a fitting pair, so a single line is cut with an ellipsis to the room.
    return smallest.elidedText(title, Qt::ElideRight, room);
}

int TitleBandGrowth(const QString& fitted, int width)
{
    const qsizetype lines = fitted.count(u'\n') + 1;
    if (lines == 1)
        return 0;
    // One line of the meter's 12-pixel surface face plus 5, as the meter draws a plain title.
    const int single = QFontMetrics(TitleFace(12)).height() + 5;
    // The wrapped lines are measured in the face the meter would choose for them, so the growth
    // matches what is drawn; max keeps a panel from ever shrinking below its base size.
    const int wrapped = int(lines) * QFontMetrics(FaceFor(fitted.split(u'\n'), width)).height() + 5;
    return std::max(0, wrapped - single);
}

const QSize CModelSimple::kSize(118, 46);
const QSize CModelMarkValue::kSize(118, 272);
// The wind meter is twice as wide as the other two panels, since it shows two values side by side.
const QSize CModelWinDir::kSize(236, 272);

bool CModelPanel::Changes(int slot, double value, const QString& text)
{
    // The slot must be 0 or 1, because m_shown holds two entries; the first call for a slot always
    // counts as a change. Values are compared exactly.
    Shown& shown = m_shown[static_cast<size_t>(slot)];
    if (shown.set && shown.value == value && shown.text == text)
        return false;
    shown = Shown{true, value, text};
    return true;
}

void CModelPanel::Host(CControlWrapper* control, QSize size)
{
    // The panel is resized first, so rect() already gives the new area when the control is placed
    // over it.
    setFixedSize(size);
    control->setGeometry(rect());
}

// --- read-out

CModelSimple::CModelSimple(QWidget* parent, const ControlFactory& factory)
    : CModelPanel(parent), m_ctrl(new CFerrow(this))
{
    Host(m_ctrl, kSize);
    // The placeholder is only set when the control was created; otherwise the setters return
    // false.
    if (m_ctrl->Create(factory)) {
        m_ctrl->SetTile(QString());
        // Going through SetValue stores the placeholder in slot 0, so a later call with the same
        // placeholder repaints nothing.
        SetValue(kNoValueText, 0.0);
    }
}

bool CModelSimple::SetTitle(const QString& text)
{
    title = text;
    setToolTip(text);
    // A name on two lines makes the read-out taller, so its value keeps its room.
    const QString fitted = FitPanelTitle(text, kSize.width());
    // A one-line title adds 0, leaving the panel at 118×46.
    Host(m_ctrl, kSize + QSize(0, TitleBandGrowth(fitted, kSize.width())));
    return m_ctrl->Control() && m_ctrl->SetTile(fitted);
}

bool CModelSimple::SetUnit(const QString& text)
{
    unit = text;
    return m_ctrl->Control() && m_ctrl->SetUnit(text);
}

bool CModelSimple::SetPrecision(int n)
{
    decimals = n;
    return m_ctrl->Control() && m_ctrl->SetPrecision(static_cast<quint8>(n));
}

bool CModelSimple::SetValue(const QString& text, double value)
{
    if (!m_ctrl->Control())
        return false;
    shownText = text;
    if (code == 117 && text.isEmpty())
        shownText = LoadResString(RealtimeTexts::PresenceTextId(value));
    // Returns true without touching the control when the value and text are unchanged.
    return !Changes(0, value, shownText) || m_ctrl->SetValue(value, shownText);
}

// --- scale meter

CModelMarkValue::CModelMarkValue(QWidget* parent, const ControlFactory& factory)
    : CModelPanel(parent), m_ctrl(new CKeswyn(this))
{
    Host(m_ctrl, kSize);
    if (m_ctrl->Create(factory)) {
        m_ctrl->SetTile(QString());
        m_ctrl->SetValue(0.0, kNoValueText);
    }
}

bool CModelMarkValue::SetTitle(const QString& text)
{
    setToolTip(text);
    // The tube needs all of its height: a name on two lines makes the meter taller.
    const QString fitted = FitPanelTitle(text, kSize.width());
    Host(m_ctrl, kSize + QSize(0, TitleBandGrowth(fitted, kSize.width())));
    return m_ctrl->Control() && m_ctrl->SetTile(fitted);
}

bool CModelMarkValue::SetUnit(const QString& text)
{
    return m_ctrl->Control() && m_ctrl->SetUnit(text);
}

bool CModelMarkValue::SetPrecision(int n)
{
    return m_ctrl->Control() && m_ctrl->SetPrecision(static_cast<quint8>(n));
}

bool CModelMarkValue::SetRange(double min, double max)
{
    // A reversed range is refused before the control is called.
    return m_ctrl->Control() && max >= min && m_ctrl->SetRange(min, max);
}

bool CModelMarkValue::SetValue(const QString& text, double value)
{
    return m_ctrl->Control() && (!Changes(0, value, text) || m_ctrl->SetValue(value, text));
}

bool CModelMarkValue::SetColorType(int n)
{
    return m_ctrl->Control() && m_ctrl->SetColorType(static_cast<quint8>(n));
}

// --- wind meter

CModelWinDir::CModelWinDir(QWidget* parent, const ControlFactory& factory)
    : CModelPanel(parent), m_ctrl(new CDunmarl(this))
{
    Host(m_ctrl, kSize);
    if (m_ctrl->Create(factory)) {
        m_ctrl->SetUnit(speedUnit, QString());
        m_ctrl->SetUnit(QString(), dirUnit);
        m_ctrl->SetSpeedValue(0.0, kNoValueText);
        m_ctrl->SetDirValue(0.0, kNoValueText);
    }
}

bool CModelWinDir::SetDirTitle(const QString& text)
{
    dirTitle = text;
    // The control takes both titles in one call, so the stored speed title is sent again; the unit
    // and precision setters below work the same way.
    return m_ctrl->Control() && m_ctrl->SetTile(speedTitle, dirTitle);
}

bool CModelWinDir::SetSpeedTitle(const QString& text)
{
    speedTitle = text;
    return m_ctrl->Control() && m_ctrl->SetTile(speedTitle, dirTitle);
}

bool CModelWinDir::SetDirUnit(const QString& text)
{
    dirUnit = text;
    return m_ctrl->Control() && m_ctrl->SetUnit(speedUnit, dirUnit);
}

bool CModelWinDir::SetSpeedUnit(const QString& text)
{
    speedUnit = text;
    return m_ctrl->Control() && m_ctrl->SetUnit(speedUnit, dirUnit);
}

bool CModelWinDir::SetDirPrecision(int n)
{
    dirDecimals = n;
    return m_ctrl->Control() && m_ctrl->SetPrecision(speedDecimals, dirDecimals);
}

bool CModelWinDir::SetSpeedPrecision(int n)
{
    speedDecimals = n;
    return m_ctrl->Control() && m_ctrl->SetPrecision(speedDecimals, dirDecimals);
}

bool CModelWinDir::SetSpeedValue(const QString& text, double value)
{
    // Speed uses slot 1 and direction uses slot 0, so each half of the meter skips its own
    // repeats.
    return m_ctrl->Control() && (!Changes(1, value, text) || m_ctrl->SetSpeedValue(value, text));
}

bool CModelWinDir::SetDirValue(const QString& text, double value)
{
    return m_ctrl->Control() && (!Changes(0, value, text) || m_ctrl->SetDirValue(value, text));
}
