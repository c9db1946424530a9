#include "ui/NoticeLayer.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Above every window or in the ordinary layer, without making the window anew
// (which a change of the widget's flags would do: it would hide it, and
// show it again where it opened).
void SetOnTop(QWidget* notice, bool onTop)
{
    Qt::WindowFlags flags = notice->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags == notice->windowFlags())
        return;
    notice->overrideWindowFlags(flags);
    if (QWindow* window = notice->windowHandle())
        window->setFlags(flags);
}

} // namespace

NoticeLayer::NoticeLayer(QObject* parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &NoticeLayer::Schedule);
    m_place = PlaceNow();
}

NoticeLayer::~NoticeLayer() = default;

NoticeLayer::Place NoticeLayer::PlaceFor(bool modalOpen, bool workWindowActive)
{
    if (modalOpen)
        return Place::Aside;
    return workWindowActive ? Place::Beneath : Place::OnTop;
}

bool NoticeLayer::IsWorkWindow(const QWidget* window)
{
    if (!window || !window->isWindow() || qobject_cast<const QMainWindow*>(window))
        return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Dialog || type == Qt::Window;
}

NoticeLayer::Place NoticeLayer::PlaceNow() const
{
    bool modal = false;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isModal() && IsWorkWindow(window))
            modal = true;
    }
    return PlaceFor(modal, IsWorkWindow(QApplication::activeWindow()));
}

void NoticeLayer::Show(QWidget* notice)
{
    if (!notice)
        return;
    if (!m_wanted.contains(notice))
        m_wanted.append(notice);
    // Where the windows leave room may have changed before the layer heard
    // of it: then every notice moves, not this one alone.
    if (const Place place = PlaceNow(); place != m_place)
        PutAll(place);
    else
        Put(notice);
    KeepWorkWindowAbove();
}

void NoticeLayer::Hide(QWidget* notice)
{
    m_wanted.removeAll(notice);
    if (notice)
        notice->hide();
}

bool NoticeLayer::Wanted(const QWidget* notice) const
{
    for (const QPointer<QWidget>& wanted : m_wanted) {
        if (wanted == notice)
            return true;
    }
    return false;
}

void NoticeLayer::Put(QWidget* notice)
{
    m_applying = true;
    if (m_place == Place::Aside) {
        notice->hide();
    } else {
        SetOnTop(notice, m_place == Place::OnTop);
        if (!notice->isVisible())
            notice->show();
        // Above the other notices, and beneath a window the operator works in
        // only once that is raised again (KeepWorkWindowAbove).
        notice->raise();
    }
    m_applying = false;
}

bool NoticeLayer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || m_applying || event->spontaneous() || !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow())
        return false;
    // A notice closed by its own box or key stays closed until asked again.
    if (type == QEvent::Hide)
        m_wanted.removeAll(window);
    Schedule();
    return false;
}

void NoticeLayer::Schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &NoticeLayer::Apply);
}

void NoticeLayer::Apply()
{
    m_scheduled = false;
    if (const Place place = PlaceNow(); place != m_place) {
        PutAll(place);
        KeepWorkWindowAbove();
    }
}

void NoticeLayer::PutAll(Place place)
{
    m_place = place;
    m_wanted.removeAll(nullptr);
    const QList<QPointer<QWidget>> wanted = m_wanted;
    for (const QPointer<QWidget>& notice : wanted) {
        if (notice)
            Put(notice);
    }
}

void NoticeLayer::KeepWorkWindowAbove()
{
    // Out of the top layer, or shown anew, a notice may still lie above the
    // window the operator works in: the window manager puts it where it likes.
    if (m_place != Place::Beneath)
        return;
    if (QWidget* active = QApplication::activeWindow())
        active->raise();
}
