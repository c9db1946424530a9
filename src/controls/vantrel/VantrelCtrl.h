#pragma once

#include "controls/api/ControlBase.h"
#include "controls/vantrel/RoseChartStc.h"

// The wind rose chart control: eight properties copied into the chart on any
// change, the stock caption, and the methods that plot, clear and set the
// bottom line. It starts in a demonstration state that shows sample data until
// a container calls InitializeWave or ClearAllData.
class CVantrelCtrl : public COleControlBase
{
    Q_OBJECT
    Q_PROPERTY(qint32 FillColor READ FillColor WRITE SetFillColor)
    Q_PROPERTY(QString BigTitle READ BigTitle WRITE SetBigTitle)
    Q_PROPERTY(QString SmallTitle READ SmallTitle WRITE SetSmallTitle)
    Q_PROPERTY(QString Unit READ Unit WRITE SetUnit)
    Q_PROPERTY(quint8 Precision READ Precision WRITE SetPrecision)
    Q_PROPERTY(double MinVal READ MinVal WRITE SetMinVal)
    Q_PROPERTY(double MaxVal READ MaxVal WRITE SetMaxVal)
    Q_PROPERTY(quint8 Trans READ Trans WRITE SetTrans)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit CVantrelCtrl(ControlModule& module);

    void OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid) override;
    CRoseChartStc& Chart() { return m_chart; }
    bool InDemonstration() const { return m_demo; }
    QPixmap Icon() const override;

    qint32 FillColor() const { return m_fillColor; }
    QString BigTitle() const { return m_bigTitle; }
    QString SmallTitle() const { return m_smallTitle; }
    QString Unit() const { return m_unit; }
    quint8 Precision() const { return m_precision; }
    double MinVal() const { return m_minVal; }
    double MaxVal() const { return m_maxVal; }
    quint8 Trans() const { return m_trans; }
    QString Caption() const { return m_caption; }
    void SetFillColor(qint32 value);
    void SetBigTitle(const QString& value);
    void SetSmallTitle(const QString& value);
    void SetUnit(const QString& value);
    void SetPrecision(quint8 value);
    void SetMinVal(double value);
    void SetMaxVal(double value);
    void SetTrans(quint8 value);
    void SetCaption(const QString& value);

    Q_INVOKABLE void InitializeWave();
    // Plots the first iSize values of pfData (1 ... 17 of them, and never more
    // than the list holds); anything else changes nothing. Always true.
    Q_INVOKABLE bool PlotChart(const QList<double>& pfData, quint32 iSize);
    Q_INVOKABLE void SetBottomValue(double fValue, const QString& strText);
    Q_INVOKABLE void ClearAllData();

    // Sample values, range, unit, titles and precision of the demonstration.
    void LoadRoseDemoData();

private:
    void OnPropertyChanged();

    CRoseChartStc m_chart;
    CRoseChartStc* m_pChart = nullptr;
    bool m_demo = true;
    qint32 m_fillColor = static_cast<qint32>(0xB400FF00u);
    QString m_bigTitle = QStringLiteral("风速玫瑰图");
    QString m_smallTitle = QStringLiteral("月平均值: ");
    QString m_unit = QStringLiteral("m/s");
    quint8 m_precision = 0;
    double m_minVal = 0.0;
    double m_maxVal = 100.0;
    quint8 m_trans = 96;
    QString m_caption = QStringLiteral("玫瑰图");
};
