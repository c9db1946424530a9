#include "host/shell/ViewerSign.h"

#include "core/registry/FrameStatus.h"

#include <QCursor>
#include <QGuiApplication>

#include <utility>

ViewerSign::ViewerSign(FrameStatus& status, QString note, int boundMs, QObject* parent)
    : QObject(parent)
    , m_status(status)
    , m_note(std::move(note))
{
    m_bound.setSingleShot(true);
    m_bound.setInterval(boundMs);
    connect(&m_bound, &QTimer::timeout, this, &ViewerSign::End);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            End();
    });
}

ViewerSign::~ViewerSign()
{
    End();
}

void ViewerSign::Set(bool starting)
{
    if (!starting) {
        if (m_starts > 0 && --m_starts == 0)
            End();
        return;
    }
    ++m_starts;
    m_bound.start();
    if (m_shown)
        return;
    m_shown = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    m_before = m_status.StatusText();
    m_status.SetStatusText(m_note);
}

void ViewerSign::End()
{
    // Starts still out are forgotten: their ends come too late to matter.
    m_starts = 0;
    m_bound.stop();
    if (!std::exchange(m_shown, false))
        return;
    QGuiApplication::restoreOverrideCursor();
    if (m_status.StatusText() == m_note)
        m_status.SetStatusText(m_before);
}
