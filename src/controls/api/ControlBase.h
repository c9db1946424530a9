#pragma once

#include "core/controls/ControlInterfaces.h"

#include <QObject>
#include <QPixmap>

class ControlModule;

// What every display control shares: it counts itself in its module, offers
// the About box (dispatch id -552) and the "Properties" verb with its one
// property page, and asks its container for a repaint through invalidated().
// The controls react to no input and fire no events. GUI-thread object.
class COleControlBase : public QObject, public IControl
{
    Q_OBJECT

public:
    explicit COleControlBase(ControlModule& module);
    ~COleControlBase() override;

    QObject* Object() override { return this; }
    void DoPropertiesVerb(QWidget* parent) override;

    Q_INVOKABLE void AboutBox();

    // The About box, not yet shown (tests and the verb use it).
    QWidget* CreateAboutBox(QWidget* parent);
    // The control's icon in the About box, 48 x 48.
    virtual QPixmap Icon() const;

signals:
    // The whole control wants repainting (erase: the background first).
    void invalidated(bool erase);

protected:
    void InvalidateControl() { emit invalidated(true); }
    // Stores into the drawing object and repaints the whole control; without a
    // drawing object nothing happens.
    template <typename Drawing, typename Store>
    void Update(Drawing* drawing, Store store)
    {
        if (!drawing)
            return;
        store(*drawing);
        InvalidateControl();
    }
    ControlModule& Module() const { return m_module; }

private:
    ControlModule& m_module;
};
