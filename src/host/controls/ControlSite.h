#pragma once

#include "core/controls/ControlFactory.h"

#include <QWidget>

#include <memory>

// Where a window places a display control: the site creates the control by
// class id or ProgID through the class registry, paints it into its own area
// and repaints whenever the control asks. Members are called through
// Control()->Invoke by dispatch id or name. GUI-thread object.
class ControlSite : public QWidget
{
    Q_OBJECT

public:
    explicit ControlSite(QWidget* parent = nullptr);
    ~ControlSite() override;

    // Creates the control (replacing any earlier one); the result of the factory.
    HRESULT CreateControl(const QString& classIdOrProgId, const ControlFactory& factory);
    ControlInstance* Control() const { return m_control.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void OnInvalidated(bool erase);

private:
    std::unique_ptr<ControlInstance> m_control;
};
