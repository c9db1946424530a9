#pragma once

#include "core/common/ProgramFolder.h"

#include <QString>
#include <QThreadPool>
#include <QThreadStorage>

#include <functional>
#include <memory>

class SitePages;

// A few threads that build the site's pages, each with its own read-only
// connections to the web copies, so that the thread that listens and moves
// bytes never waits on a database. Jobs run in the order they were posted,
// each on the first thread free.
//
// A job is one-shot work, so the threads are a QThreadPool of their own; its
// threads never expire, and each keeps the connections and prepared
// statements it opened at its first job for the pool's whole life (opening
// them per job would cost every page a file open and its statements'
// preparation). They are closed on their own thread when the pool ends.
class SiteWorkers
{
public:
    using Job = std::function<void(SitePages&)>;

    SiteWorkers(const ProgramFolder& folder, int language, int threads);
    // Lets the running jobs finish; the jobs still waiting are dropped.
    ~SiteWorkers();
    SiteWorkers(const SiteWorkers&) = delete;
    SiteWorkers& operator=(const SiteWorkers&) = delete;

    void Post(Job job);

private:
    struct Kept;
    // The calling pool thread's pages, opened at its first job.
    SitePages& PagesOfThisThread();

    const ProgramFolder m_folder;
    int m_language;
    QThreadStorage<std::shared_ptr<Kept>> m_kept;
    QThreadPool m_pool;   // after m_kept: its threads end before it goes
};
