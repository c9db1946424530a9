#pragma once

#include <QtGlobal>

// A fault that may go on for hours (readings dropped past the spool's bound,
// a database that refuses history batches, a spool that cannot be written),
// told without a flood: at once when it starts, then at most once a period
// with what happened meanwhile, and once when it ends. What is counted is the
// caller's (readings, failed attempts). One thread only.
class FaultSummary
{
public:
    static constexpr qint64 kDefaultPeriodMs = 10 * 60 * 1000;

    enum class Tell { Nothing, Start, Summary, End };

    // What to tell now: `count` is what the line covers (all of it for End is
    // `total`), `total` everything since the fault started.
    struct Line
    {
        Tell tell = Tell::Nothing;
        qint64 count = 0;
        qint64 total = 0;
    };

    explicit FaultSummary(qint64 periodMs = kDefaultPeriodMs) : m_periodMs(periodMs) {}
    void SetPeriod(qint64 periodMs) { m_periodMs = periodMs; }

    // `count` more at `nowMs` (a steady clock): Start the first time, Summary
    // once a period has passed since the last line, else Nothing.
    Line Add(qint64 count, qint64 nowMs);
    // The fault is over: End when it was on.
    Line Clear();
    bool On() const { return m_on; }

private:
    qint64 m_periodMs;
    bool m_on = false;
    qint64 m_lastLineMs = 0;
    qint64 m_untold = 0;
    qint64 m_total = 0;
};
