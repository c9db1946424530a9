/*
 * Runs each posted job on a private thread pool, handing it the SitePages of the pool thread it
 * lands on. A thread's WebCopies and SitePages are made at its first job and kept in
 * QThreadStorage.
 */
#include "tools/weathersite/SiteWorkers.h"

#include "tools/weathersite/SitePages.h"
#include "tools/weathersite/WebCopies.h"

#include <utility>

struct SiteWorkers::Kept
{
    // copies is declared first, so it is built before pages receives it.
    Kept(const ProgramFolder& folder, int language) : copies(folder, language), pages(copies, language) {}
    WebCopies copies;
    SitePages pages;
};

SiteWorkers::SiteWorkers(const ProgramFolder& folder, int language, int threads)
    : m_folder(folder)
    , m_language(language)
{
    m_pool.setMaxThreadCount(threads);
    m_pool.setExpiryTimeout(-1);
    m_pool.setObjectName(QStringLiteral("site-pages"));
}

SiteWorkers::~SiteWorkers()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void SiteWorkers::Post(Job job)
{
    m_pool.start([this, job = std::move(job)] { job(PagesOfThisThread()); });
}

SitePages& SiteWorkers::PagesOfThisThread()
{
    if (!m_kept.hasLocalData())
        m_kept.setLocalData(std::make_shared<Kept>(m_folder, m_language));
    return m_kept.localData()->pages;
}
