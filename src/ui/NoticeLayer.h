#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// The windows that float above all others so that the operator notices them
// (the monitoring panel, the alarm pop-ups) keep clear of the program's own
// windows that the operator works in: while such a window is the active one,
// the notices lie beneath it instead of above everything; while a modal
// window waits for an answer they are hidden, as nothing but that window can
// be clicked then (not even a notice's close box), and they come back when it
// closes. Over the main window, over other programs and when the operator
// works in neither, they float on top. GUI thread.
class NoticeLayer : public QObject
{
    Q_OBJECT

public:
    enum class Place {
        OnTop,     // above every window
        Beneath,   // a window of the program that the operator works in is active: beneath it
        Aside      // a modal window waits: hidden until it closes
    };

    explicit NoticeLayer(QObject* parent = nullptr);
    ~NoticeLayer() override;

    // Shows a notice where the open windows leave room for it: at once, or
    // once the modal window that waits has closed; above the other notices.
    // A notice hidden by other means (its close box, a key) is not shown
    // again until asked.
    void Show(QWidget* notice);
    void Hide(QWidget* notice);
    // Shown, or to be shown once the modal window closes.
    bool Wanted(const QWidget* notice) const;
    Place CurrentPlace() const { return m_place; }

    // Where the notices go, from what the open windows are: a modal window
    // open anywhere, a window the operator works in active.
    static Place PlaceFor(bool modalOpen, bool workWindowActive);
    // Whether a top-level window is one the operator works in: a dialog or a
    // plain window of the program, not its main window, a tool window such as
    // a notice, a menu or a tip.
    static bool IsWorkWindow(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Schedule();
    void Apply();
    Place PlaceNow() const;
    void Put(QWidget* notice);
    void PutAll(Place place);
    void KeepWorkWindowAbove();

    QList<QPointer<QWidget>> m_wanted;
    Place m_place = Place::OnTop;
    bool m_scheduled = false;
    bool m_applying = false;
};
