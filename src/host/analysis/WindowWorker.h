#pragma once

#include "core/common/Session.h"
#include "core/storage/WorkGuard.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>
#include <utility>

// A window's work off the GUI thread, one run at a time. The work runs on the
// shared pool with values only and a WorkGuard of its own, which guards every
// connection the work opens; what it hands out (one portion or several, in
// order) the window takes on the GUI thread while the run is still its own.
// A new run, Stop and the window's end cancel the run under way and forget
// it: a server statement it waits for is cut within the guard's grace, what
// it still hands out is dropped, and nothing waits for it. So the window
// never waits on its server, and neither does its closing or the program's
// end (which waits for the shared pool: a cancelled run ends within the grace).
template <typename Portion>
class WindowWorker
{
public:
    using Hand = std::function<void(Portion)>;
    // Runs on the worker: hands out what the window is to take.
    using Work = std::function<void(WorkGuard& guard, const Hand& hand)>;
    // On the GUI thread, for each portion in turn; then, once the work ended
    // (handed out or not), the finish.
    using Take = std::function<void(Portion& portion)>;
    using Finish = std::function<void()>;

    // The window whose thread takes the portions; it owns the worker.
    explicit WindowWorker(QObject* window) : m_window(window) {}
    ~WindowWorker() { Stop(); }
    WindowWorker(const WindowWorker&) = delete;
    WindowWorker& operator=(const WindowWorker&) = delete;

    void Start(Work work, Take take, Finish finish = {})
    {
        Stop();
        // The texts of the run's connections are in the language of the
        // window that starts it, read here, on the GUI thread.
        auto guard = std::make_shared<WorkGuard>(Session::Current().language);
        m_guard = guard;
        m_take = std::move(take);
        m_finish = std::move(finish);
        const quint64 run = ++m_run;
        m_watcher = std::make_unique<Watcher>();
        Watcher* watcher = m_watcher.get();
        // What the window does with a portion may run an event loop of its
        // own (a message box) or stop the run: it comes as a call of its own,
        // never within the watcher's signal.
        QObject::connect(watcher, &QFutureWatcherBase::resultReadyAt, m_window, [this, watcher, run](int index) {
            std::shared_ptr<Portion> portion = watcher->resultAt(index);
            QMetaObject::invokeMethod(m_window, [this, run, portion = std::move(portion)] {
                // A copy: the take may stop the run, which lets go of m_take.
                const Take take = m_take;
                if (run == m_run && portion && take)
                    take(*portion);
            }, Qt::QueuedConnection);
        });
        QObject::connect(watcher, &QFutureWatcherBase::finished, m_window, [this, run] {
            QMetaObject::invokeMethod(m_window, [this, run] {
                if (run == m_run && m_watcher)
                    Finished();
            }, Qt::QueuedConnection);
        });
        watcher->setFuture(QtConcurrent::run([guard, work = std::move(work)](Promise& promise) {
            work(*guard, [&promise](Portion portion) { promise.addResult(std::make_shared<Portion>(std::move(portion))); });
        }));
    }

    bool Running() const { return m_watcher != nullptr; }

    // Cancels the run under way and forgets it; never waits. Also from what
    // the window does with a portion.
    void Stop()
    {
        ++m_run;
        if (m_guard)
            m_guard->Cancel();
        m_guard.reset();
        m_take = {};
        m_finish = {};
        // What the run would still hand out is dropped with the watcher.
        m_watcher.reset();
    }

    // Tests only: waits for the run under way and takes what it handed out,
    // its finish included, as the event loop would.
    void WaitForTest()
    {
        while (Watcher* watcher = m_watcher.get()) {
            watcher->waitForFinished();
            QCoreApplication::sendPostedEvents(watcher, 0);
            QCoreApplication::sendPostedEvents(m_window, QEvent::MetaCall);
            if (m_watcher.get() == watcher)
                break;   // not finished by the events: nothing more to wait for
        }
    }

private:
    using Promise = QPromise<std::shared_ptr<Portion>>;
    using Watcher = QFutureWatcher<std::shared_ptr<Portion>>;

    void Finished()
    {
        m_watcher.reset();
        m_guard.reset();
        m_take = {};
        Finish finish = std::exchange(m_finish, {});
        if (finish)
            finish();
    }

    QObject* m_window;
    std::shared_ptr<WorkGuard> m_guard;
    std::unique_ptr<Watcher> m_watcher;
    Take m_take;
    Finish m_finish;
    quint64 m_run = 0;   // the run whose portions are taken
};
