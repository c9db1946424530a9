#pragma once

#include "core/storage/YearReader.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Reading a long span of a data table in pieces side by side, each piece on a
// connection of its own, and handing the rows out in time order.
namespace YearPieces {

// Storage for the rows of the pieces, in blocks of a fixed size: a growing
// array would copy its rows again at each doubling. Blocks handed out go back
// here and serve the next pieces, so that no piece waits on fresh memory from
// the system; a bounded number is kept between reads.
class BlockPool
{
public:
    struct Block
    {
        std::unique_ptr<qint64[]> seconds;
        std::unique_ptr<double[]> values;
        size_t rows = 0;
    };

    static constexpr size_t kDoubles = 8192;   // 64 KiB of values a block
    static constexpr size_t kKept = 64;

    static size_t Rows(int channels) { return std::max<size_t>(256, kDoubles / size_t(channels)); }

    Block Get(int channels)
    {
        const size_t rows = Rows(channels);
        {
            const std::lock_guard guard(m_lock);
            if (m_channels == channels && !m_free.empty()) {
                Block b = std::move(m_free.back());
                m_free.pop_back();
                b.rows = 0;
                return b;
            }
        }
        Block b;
        b.seconds.reset(new qint64[rows]);
        b.values.reset(new double[rows * size_t(channels)]);
        return b;
    }

    void Put(std::vector<Block>& blocks, int channels)
    {
        const std::lock_guard guard(m_lock);
        if (m_channels != channels) {
            m_free.clear();
            m_channels = channels;
        }
        for (Block& b : blocks) {
            if (m_free.size() < kKept)
                m_free.push_back(std::move(b));
        }
        blocks.clear();
    }

private:
    std::mutex m_lock;
    int m_channels = 0;   // the blocks' width
    std::vector<Block> m_free;
};

struct Piece
{
    BlockPool* pool = nullptr;
    std::vector<BlockPool::Block> blocks;
    QString error;
    bool ok = false;
    bool done = false;

    void Take(qint64 s, const double* v, int channels)
    {
        if (blocks.empty() || blocks.back().rows == BlockPool::Rows(channels))
            blocks.push_back(pool->Get(channels));
        BlockPool::Block& b = blocks.back();
        b.seconds[b.rows] = s;
        double* out = b.values.get() + b.rows * size_t(channels);
        for (int i = 0; i < channels; ++i)
            out[i] = v[i];
        ++b.rows;
    }

    void HandOut(const YearReader::Row& row, int channels)
    {
        for (const BlockPool::Block& b : blocks) {
            const double* values = b.values.get();
            for (size_t i = 0; i < b.rows; ++i, values += channels)
                row(b.seconds[i], values);
        }
        pool->Put(blocks, channels);
    }
};

// A worker's own connection onto the caller's database. Opened, used and closed
// in the worker's thread.
class PieceSource
{
public:
    virtual ~PieceSource() = default;
    virtual bool Open() = 0;
    virtual bool Read(int idfac, qint64 from, qint64 to, int channels, Piece& piece) = 0;
    virtual void Close() = 0;
};

// Hands the rows of [from, to) out in time order, read in pieces side by side by
// the sources, one thread each. The sources take the pieces in order, at most a
// window of them ahead of the caller; pieces left when no source could open (or
// all have gone) are read by ownRead on the calling thread.
bool ReadInPieces(std::vector<std::unique_ptr<PieceSource>>& sources, BlockPool& pool, bool keepOpen,
                  qint64 pieceSeconds, int idfac, qint64 from, qint64 to, int channels,
                  const std::function<bool(qint64, qint64, Piece&)>& ownRead, const YearReader::Row& row,
                  QString* error);

} // namespace YearPieces
