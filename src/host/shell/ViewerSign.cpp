/*
 * Counts starts that have not yet reported their end. The first start swaps in the busy cursor and
 * the note, saving the old status text. Each start restarts the single-shot bound. End runs on
 * timeout, on losing application focus or on destruction, and undoes everything at most once.
 */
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
        if (m_starts == 1)
            End();
        else if (m_starts > 1)
            --m_starts;
        return;
    }
    m_bound.start();
    // Only the first start pushes an override cursor, so End needs exactly one restore.
    if (m_starts++ > 0)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    m_before = m_status.StatusText();
    m_status.SetStatusText(m_note);
}

void ViewerSign::End()
{
    m_bound.stop();
    // Starts still out are forgotten: their ends come too late to matter.
    if (std::exchange(m_starts, 0) == 0)
        return;
    QGuiApplication::restoreOverrideCursor();
    // Status text set by others in the meantime is left in place.
    if (m_status.StatusText() == m_note)
        m_status.SetStatusText(m_before);
}
