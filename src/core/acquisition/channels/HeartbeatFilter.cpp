#include "core/acquisition/channels/HeartbeatFilter.h"

#include <algorithm>
#include <cstring>

void HeartbeatFilter::SetText(const QByteArray& text)
{
    m_text = text;
    // The failure function of Knuth, Morris and Pratt: for a match of k bytes
    // that cannot go on, the longest shorter match that ends in the same bytes.
    const qsizetype m = m_text.size();
    m_fallback.assign(size_t(m), 0);
    int k = 0;
    for (qsizetype i = 1; i < m; ++i) {
        while (k > 0 && m_text[i] != m_text[k])
            k = m_fallback[size_t(k - 1)];
        if (m_text[i] == m_text[k])
            ++k;
        m_fallback[size_t(i)] = k;
    }
    m_run = m > 0 ? m_text.repeated(std::max<qsizetype>(1, 512 / m)) : QByteArray();
    m_twoWords = m >= 8 && m <= 16;
    if (m_twoWords) {
        std::memcpy(&m_head, m_text.constData(), 8);
        std::memcpy(&m_tail, m_text.constData() + m - 8, 8);
    }
}

bool HeartbeatFilter::TextAt(const char* p) const
{
    if (m_twoWords) {
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, p, 8);
        std::memcpy(&tail, p + m_text.size() - 8, 8);
        return head == m_head && tail == m_tail;
    }
    return std::memcmp(p, m_text.constData(), size_t(m_text.size())) == 0;
}

int HeartbeatFilter::Step(int state, char c) const
{
    while (state > 0 && m_text[state] != c)
        state = m_fallback[size_t(state - 1)];
    return m_text[state] == c ? state + 1 : 0;
}

int HeartbeatFilter::TailState(const char* out, qsizetype held) const
{
    // A beginning of the text is shorter than the text, so it lies within the
    // last m - 1 bytes; the bytes before it cannot change the answer.
    int state = 0;
    for (qsizetype i = std::max<qsizetype>(0, held - (m_text.size() - 1)); i < held; ++i)
        state = Step(state, out[i]);
    return state;
}

qsizetype HeartbeatFilter::Filter(const char* in, qsizetype n, char* out, qsizetype held, qsizetype limit,
                                  qsizetype& taken) const
{
    const qsizetype m = m_text.size();
    qsizetype r = 0;
    qsizetype w = held;
    if (m == 0) {
        const qsizetype count = std::clamp<qsizetype>(limit - w, 0, n);
        if (count > 0 && out + w != in)
            std::memmove(out + w, in, size_t(count));
        taken = count;
        return w + count;
    }
    const char* text = m_text.constData();
    const char first = text[0];
    int state = TailState(out, held);
    while (r < n) {
        if (state == 0) {
            // Nothing pending: the bytes up to the next possible start of a
            // heartbeat go over as they are, in one copy.
            const void* hit = std::memchr(in + r, first, size_t(n - r));
            const qsizetype next = hit ? static_cast<const char*>(hit) - in : n;
            qsizetype run = next - r;
            const bool full = run > limit - w;
            if (full)
                run = limit - w;
            if (run > 0 && out + w != in + r)
                std::memmove(out + w, in + r, size_t(run));
            w += run;
            r += run;
            if (full || r == n)
                break;
            // Whole heartbeats with nothing pending vanish without a trace; a
            // long run of them is passed over a block at a time.
            for (int single = 0; n - r >= m && TextAt(in + r);) {
                r += m;
                if (++single == 4) {
                    const qsizetype block = m_run.size();
                    while (n - r >= block && std::memcmp(in + r, m_run.constData(), size_t(block)) == 0)
                        r += block;
                }
            }
            if (r == n)
                break;
            if (in[r] != first)
                continue;
        }
        if (w == limit)
            break;
        const char c = in[r++];
        out[w++] = c;
        state = Step(state, c);
        if (state == m) {
            w -= m;
            state = TailState(out, w);
        }
    }
    taken = r;
    return w;
}

qsizetype HeartbeatFilter::Append(QByteArray& buffer, QByteArrayView bytes, qsizetype limit) const
{
    const qsizetype held = buffer.size();
    limit = std::max(limit, held);
    const qsizetype room = std::min(limit, held + bytes.size());
    buffer.resize(room);
    qsizetype taken = 0;
    const qsizetype size = Filter(bytes.data(), bytes.size(), buffer.data(), held, room, taken);
    buffer.truncate(size);
    return taken;
}

void HeartbeatFilter::RemoveAll(QByteArray& buffer) const
{
    if (m_text.isEmpty() || buffer.isEmpty())
        return;
    char* data = buffer.data();
    qsizetype taken = 0;
    buffer.truncate(Filter(data, buffer.size(), data, 0, buffer.size(), taken));
}

bool HeartbeatFilter::EndsInPartial(const QByteArray& buffer, qsizetype replyLength) const
{
    if (m_text.size() < 2 || buffer.size() <= replyLength)
        return false;
    return TailState(buffer.constData(), buffer.size()) > 0;
}
