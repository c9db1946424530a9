#pragma once

#include "host/realtime/ControlWrappers.h"
#include "core/realtime/PanelPlan.h"

#include <QWidget>

#include <array>

// The element panels of the real-time page: each hosts one display control
// and remembers what the page needs for pairing and feeding it. Every setter
// returns false without a call when the control is missing.
class CModelPanel : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    virtual PanelPlan::PanelKind Kind() const = 0;
    int code = 100;
    int channel = -1;   // 1 … 16; a wind meter's direction channel

protected:
    // Whether a value call would change what the meter shows (slot: which of
    // the panel's values); remembers it. An unchanged record repaints nothing.
    bool Changes(int slot, double value, const QString& text);

    // Sizes the panel and places its control over the whole of it.
    void Host(CControlWrapper* control, QSize size);

private:
    struct Shown
    {
        bool set = false;
        double value = 0;
        QString text;
    };
    std::array<Shown, 2> m_shown;
};

// What a panel shows until the station's first reading.
extern const QString kNoValueText;
// The title as a meter's title band of that width shows it: whole, on two
// lines split at a blank when one line is too long even in the smallest
// title face, or cut with an ellipsis when two lines are too short.
QString FitPanelTitle(const QString& title, int width);
// How much taller a meter's title band is for that fitted title than for one line.
int TitleBandGrowth(const QString& fitted, int width);

// A digital read-out.
class CModelSimple : public CModelPanel
{
    Q_OBJECT

public:
    static const QSize kSize;
    CModelSimple(QWidget* parent, const ControlFactory& factory);
    PanelPlan::PanelKind Kind() const override { return PanelPlan::PanelKind::ReadOut; }
    CFerrow* Control() const { return m_ctrl; }

    bool SetTitle(const QString& text);
    bool SetUnit(const QString& text);
    bool SetPrecision(int n);
    // An empty text lets the control show the number; element 117 shows
    // "have" or "nothing" instead.
    bool SetValue(const QString& text, double value);

    QString title;
    QString unit;
    int decimals = 0;
    // The text of the last value call (tests, the screenshots' check).
    QString shownText;

private:
    CFerrow* m_ctrl;
};

// A scale meter.
class CModelMarkValue : public CModelPanel
{
    Q_OBJECT

public:
    static const QSize kSize;
    CModelMarkValue(QWidget* parent, const ControlFactory& factory);
    PanelPlan::PanelKind Kind() const override { return PanelPlan::PanelKind::ScaleMeter; }
    CKeswyn* Control() const { return m_ctrl; }

    bool SetTitle(const QString& text);
    bool SetUnit(const QString& text);
    bool SetPrecision(int n);
    // Only when max ≥ min; otherwise the control keeps its own range.
    bool SetRange(double min, double max);
    bool SetValue(const QString& text, double value);
    bool SetColorType(int n);

private:
    CKeswyn* m_ctrl;
};

// A round wind meter: direction of its own channel, speed of the paired one.
class CModelWinDir : public CModelPanel
{
    Q_OBJECT

public:
    static const QSize kSize;
    CModelWinDir(QWidget* parent, const ControlFactory& factory);
    PanelPlan::PanelKind Kind() const override { return PanelPlan::PanelKind::WindMeter; }
    CDunmarl* Control() const { return m_ctrl; }

    bool SetDirTitle(const QString& text);
    bool SetSpeedTitle(const QString& text);
    bool SetDirUnit(const QString& text);
    bool SetSpeedUnit(const QString& text);
    bool SetDirPrecision(int n);
    bool SetSpeedPrecision(int n);
    bool SetSpeedValue(const QString& text, double value);
    bool SetDirValue(const QString& text, double value);

    int speedChannel = -1;
    QString dirTitle, speedTitle, dirUnit, speedUnit;
    int dirDecimals = 0;
    int speedDecimals = 0;

private:
    CDunmarl* m_ctrl;
};
