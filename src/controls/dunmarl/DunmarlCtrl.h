/*
 * Declares the wind meter control, which owns its drawing object and exposes nine invokable
 * setters; changes made directly through Meter() do not go through Update, unlike the setters.
 */
#pragma once

#include "controls/api/ControlBase.h"
#include "controls/dunmarl/RoundMeterStc.h"

// The round wind meter control. Its dispatch members (ids 1-9) store into the
// drawing object and repaint the whole control.
class CDunmarlCtrl : public COleControlBase
{
    Q_OBJECT

public:
    explicit CDunmarlCtrl(ControlModule& module);

    void OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid) override;
    CRoundMeterStc& Meter() { return m_meter; }
    QPixmap Icon() const override;

    Q_INVOKABLE void SetTitleFontColor(quint8 r, quint8 g, quint8 b);
    Q_INVOKABLE void SetPannelBkgColor(quint8 a, quint8 r, quint8 g, quint8 b);
    Q_INVOKABLE void SetTextColor(quint8 r, quint8 g, quint8 b);
    Q_INVOKABLE void SetTextBkgColor(quint8 a, quint8 r, quint8 g, quint8 b);
    // Sets both title strings at once; they make up the joined title and prefix each formatted
    // value line.
    Q_INVOKABLE void SetTile(const QString& strSpeed, const QString& strDir);
    Q_INVOKABLE void SetUnit(const QString& strSpeed, const QString& strDir);
    Q_INVOKABLE void SetPrecision(quint8 SpeedVal, quint8 DirVal);
    Q_INVOKABLE void SetSpeedValue(double fData, const QString& strData);
    Q_INVOKABLE void SetDirValue(double fData, const QString& strData);

private:
    CRoundMeterStc m_meter;
    // Set to &m_meter by the constructor; OnDraw still checks it for null before drawing.
    CRoundMeterStc* m_pMeter = nullptr;
};
