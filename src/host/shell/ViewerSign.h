#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class FrameStatus;

// While a viewer the program started is on its way: a busy cursor over the
// program's windows and a note in the status line. It ends when every start
// reported its end, when a window of another program takes the focus (a
// viewer showed), or after a bound: a viewer that keeps its starter running
// must not leave the cursor busy. GUI thread only.
class ViewerSign : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBoundMs = 15000;

    ViewerSign(FrameStatus& status, QString note, int boundMs = kBoundMs, QObject* parent = nullptr);
    ~ViewerSign() override;

    // A start begins (true) or has ended (false).
    void Set(bool starting);
    bool IsShown() const { return m_starts > 0; }

private:
    void End();

    FrameStatus& m_status;
    QString m_note;
    QString m_before;   // the status text the note covers
    QTimer m_bound;
    int m_starts = 0;   // starts that have not reported their end; the sign shows while any is out
};
