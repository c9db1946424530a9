#include "host/realtime/ModelPanels.h"

#include "core/common/ResStrings.h"
#include "core/realtime/RealtimeTexts.h"

#include <QFontMetrics>

using namespace Qt::StringLiterals;

// Shown until the station's first reading, so that no meter reads as 0 or calm.
const QString kNoValueText = u"\u2500"_s;

QString FitPanelTitle(const QString& title, int width)
{
    // The meters shrink a long title down to their smallest title face (10
    // pixels, the display controls' own rule); only what does not fit even
    // then is cut here.
    static const QFont face = [] {
        QFont font;
        font.setFamilies({u"Noto Sans CJK SC"_s, u"Noto Sans"_s, u"DejaVu Sans"_s});
        font.setPixelSize(10);
        return font;
    }();
    return QFontMetrics(face).elidedText(title, Qt::ElideRight, width - 6);
}

const QSize CModelSimple::kSize(118, 46);
const QSize CModelMarkValue::kSize(118, 272);
const QSize CModelWinDir::kSize(236, 272);

bool CModelPanel::Changes(int slot, double value, const QString& text)
{
    Shown& shown = m_shown[static_cast<size_t>(slot)];
    if (shown.set && shown.value == value && shown.text == text)
        return false;
    shown = Shown{true, value, text};
    return true;
}

void CModelPanel::Host(CControlWrapper* control, QSize size)
{
    setFixedSize(size);
    control->setGeometry(rect());
}

// --- read-out

CModelSimple::CModelSimple(QWidget* parent, const ControlFactory& factory)
    : CModelPanel(parent), m_ctrl(new CFerrow(this))
{
    Host(m_ctrl, kSize);
    if (m_ctrl->Create(factory)) {
        m_ctrl->SetTile(QString());
        SetValue(kNoValueText, 0.0);
    }
}

bool CModelSimple::SetTitle(const QString& text)
{
    title = text;
    setToolTip(text);
    return m_ctrl->Control() && m_ctrl->SetTile(FitPanelTitle(text, width()));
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
    return m_ctrl->Control() && m_ctrl->SetTile(FitPanelTitle(text, width()));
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
    return m_ctrl->Control() && (!Changes(1, value, text) || m_ctrl->SetSpeedValue(value, text));
}

bool CModelWinDir::SetDirValue(const QString& text, double value)
{
    return m_ctrl->Control() && (!Changes(0, value, text) || m_ctrl->SetDirValue(value, text));
}
