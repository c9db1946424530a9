/*
 * Hosts a control made by ControlFactory. CreateControl makes it and ties its invalidated signal
 * to a repaint, and paintEvent lets the control draw itself, or fills the area with the window
 * colour while there is none.
 */
#include "host/controls/ControlSite.h"

#include <QPaintEvent>
#include <QPainter>

ControlSite::ControlSite(QWidget* parent) : QWidget(parent)
{
    // The control paints the whole area itself, through its own memory surface.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ControlSite::~ControlSite() = default;

HRESULT ControlSite::CreateControl(const QString& classIdOrProgId, const ControlFactory& factory)
{
    HRESULT hr = ComResult::S_OK;
    // Replacing the pointer destroys any earlier control. A null result leaves the site blank, but
    // the area is repainted either way.
    m_control = factory.Create(classIdOrProgId, &hr);
    if (m_control)
        connect(m_control->Object(), SIGNAL(invalidated(bool)), this, SLOT(OnInvalidated(bool)));
    update();
    return hr;
}

void ControlSite::OnInvalidated(bool /*erase*/)
{
    update();
}

void ControlSite::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!m_control) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    m_control->Control()->OnDraw(&painter, rect(), event->rect());
}
