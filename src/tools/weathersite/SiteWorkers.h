#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class SitePages;

// A few threads that build the site's pages, each with its own read-only
// connections to the web copies, so that the thread that listens and moves
// bytes never waits on a database. Jobs run in the order they were posted.
class SiteWorkers
{
public:
    using Job = std::function<void(SitePages&)>;

    SiteWorkers(QString programFolder, int language, int threads);
    // Lets the running jobs finish; the jobs still waiting are dropped.
    ~SiteWorkers();
    SiteWorkers(const SiteWorkers&) = delete;
    SiteWorkers& operator=(const SiteWorkers&) = delete;

    void Post(Job job);

private:
    void Run();

    QString m_folder;
    int m_language;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
