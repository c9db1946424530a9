#include "tools/weathersite/SiteWorkers.h"

#include "tools/weathersite/SitePages.h"
#include "tools/weathersite/WebCopies.h"

#include <utility>

SiteWorkers::SiteWorkers(QString programFolder, int language, int threads)
    : m_folder(std::move(programFolder))
    , m_language(language)
{
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { Run(); });
}

SiteWorkers::~SiteWorkers()
{
    {
        const std::lock_guard lock(m_lock);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void SiteWorkers::Post(Job job)
{
    {
        const std::lock_guard lock(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SiteWorkers::Run()
{
    WebCopies copies(m_folder, m_language);
    SitePages pages(copies, m_language);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(pages);
    }
}
