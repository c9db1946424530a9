#pragma once

#include "core/controls/ControlInterfaces.h"

#include <QPointer>
#include <QWidget>

class ControlModule;
class QLabel;
class QLineEdit;

// The page widget of the wind rose's property page: the fields of dialog 200
// at their places, the colour swatch that opens the colour dialog on a click.
class VantrelPageWidget : public QWidget
{
    Q_OBJECT

public:
    VantrelPageWidget(ControlModule& module, QWidget* parent);

    QLineEdit* Edit(int id) const;
    QLabel* Swatch() const { return m_swatch; }
    quint32 FillColor() const { return m_fillColor; }
    // Takes a chosen RGB colour as the page's fill colour (the colour dialog's OK).
    void TakeColor(quint32 rgb);

signals:
    void modified();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnColorClicked();

    ControlModule& m_module;
    QLabel* m_swatch = nullptr;
    quint32 m_fillColor = 0xB400FF00u;
};

// The wind rose's property page: reads the control's properties into its
// fields and writes them back on Apply (a byte field outside 0 ... 255 is
// refused with the range message and nothing is written).
class CVantrelPropPage : public IPropertyPage
{
public:
    explicit CVantrelPropPage(ControlModule& module);
    ~CVantrelPropPage() override;

    QWidget* CreatePage(QWidget* parent) override;
    void SetObject(QObject* control) override;
    bool Apply() override;

    VantrelPageWidget* Page() const { return m_page; }

private:
    ControlModule& m_module;
    QPointer<VantrelPageWidget> m_page;
    QPointer<QObject> m_control;
};
