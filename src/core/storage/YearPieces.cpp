#include "core/storage/YearPieces.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <condition_variable>

namespace YearPieces {

namespace {

// The pieces of one read and what the threads that read them share: which
// piece is next, how far the caller has got, how many sources still work.
class PieceRun
{
public:
    PieceRun(BlockPool& pool, int sources, qint64 pieceSeconds, int idfac, qint64 from, qint64 to, int channels)
        : m_pieceSeconds(pieceSeconds), m_idfac(idfac), m_from(from), m_to(to), m_channels(channels),
          m_pieces(int((to - from + pieceSeconds - 1) / pieceSeconds)), m_parts(static_cast<size_t>(m_pieces)),
          m_alive(sources), m_window(2 * sources)
    {
        for (Piece& p : m_parts)
            p.pool = &pool;
    }

    // A source's thread: takes the next piece while it is within the window.
    void Work(PieceSource& source, bool keepOpen)
    {
        if (source.Open()) {
            int k;
            while (Take(k)) {
                Piece& piece = m_parts[size_t(k)];
                const qint64 start = m_from + qint64(k) * m_pieceSeconds;
                piece.ok = source.Read(m_idfac, start, std::min(m_to, start + m_pieceSeconds), m_channels, piece);
                Update([&] { piece.done = true; });
            }
        }
        if (!keepOpen)
            source.Close();
        Update([&] { --m_alive; });
    }

    // The caller's side: each piece in order, once read (by ownRead when no
    // source is left to read it).
    bool HandOut(const std::function<bool(qint64, qint64, Piece&)>& ownRead, const YearReader::Row& row,
                 QString* error)
    {
        for (int k = 0; k < m_pieces; ++k) {
            Piece& piece = m_parts[size_t(k)];
            {
                std::unique_lock guard(m_lock);
                m_changed.wait(guard, [&] { return piece.done || m_alive == 0; });
            }
            // With every worker gone, a piece not done was never taken.
            if (!piece.done) {
                const qint64 start = m_from + qint64(k) * m_pieceSeconds;
                piece.ok = ownRead(start, std::min(m_to, start + m_pieceSeconds), piece);
            }
            if (!piece.ok) {
                *error = piece.error;
                return false;
            }
            piece.HandOut(row, m_channels);
            Update([&] { m_consumed = k + 1; });
        }
        return true;
    }

    void Stop()
    {
        Update([&] { m_stop = true; });
    }

private:
    bool Take(int& k)
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return m_stop || m_next >= m_pieces || m_next < m_consumed + m_window; });
        if (m_stop || m_next >= m_pieces)
            return false;
        k = m_next++;
        return true;
    }

    template <typename Change>
    void Update(Change change)
    {
        {
            std::lock_guard guard(m_lock);
            change();
        }
        m_changed.notify_all();
    }

    const qint64 m_pieceSeconds;
    const int m_idfac;
    const qint64 m_from;
    const qint64 m_to;
    const int m_channels;
    const int m_pieces;
    std::vector<Piece> m_parts;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_next = 0;
    int m_consumed = 0;
    int m_alive;
    bool m_stop = false;
    const int m_window;
};

} // namespace

// Hands the rows of [from, to) out in time order, read in pieces side by side by
// the sources, one thread each. The sources take the pieces in order, at most a
// window of them ahead of the caller; pieces left when no source could open (or
// all have gone) are read by ownRead on the calling thread.
bool ReadInPieces(std::vector<std::unique_ptr<PieceSource>>& sources, BlockPool& pool, bool keepOpen,
                  qint64 pieceSeconds, int idfac, qint64 from, qint64 to, int channels,
                  const std::function<bool(qint64, qint64, Piece&)>& ownRead, const YearReader::Row& row,
                  QString* error)
{
    PieceRun run(pool, int(sources.size()), pieceSeconds, idfac, from, to, channels);
    // A pool of their own, one thread per source: each runs until the pieces
    // are gone, so on a shared pool a read could wait behind other work.
    QThreadPool threads;
    threads.setMaxThreadCount(int(sources.size()));
    std::vector<QFuture<void>> running;
    running.reserve(sources.size());
    for (auto& source : sources)
        running.push_back(QtConcurrent::run(&threads, [&run, &source, keepOpen] { run.Work(*source, keepOpen); }));
    const bool ok = run.HandOut(ownRead, row, error);
    run.Stop();
    threads.waitForDone();
    return ok;
}

} // namespace YearPieces
