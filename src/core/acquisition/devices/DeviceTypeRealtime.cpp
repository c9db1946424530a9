// The real-time decode: by a compiled-in reply shape or by the Layout.

#include "core/acquisition/devices/DeviceTypeBase.h"

#include "core/acquisition/devices/DeviceTypeDecode.h"

#include <algorithm>
#include <cstddef>

using namespace DeviceDecode;

// Every call decodes by the Layout. The compiled-in shapes below are reached only through
// DecodeRealtimeAs, and the Layout path gives the rules they fall back to.
bool DeviceTypeBase::DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex,
                                    ParseStatus* status) const
{
    return DecodeRealtimeByLayout(reply, sample, FacIndex, status);
}

// Reads Words words, starting Header bytes into the reply, into the sample. It then applies the
// common real-time step with the station's decimals. The extra-channel hook runs only for shapes
// that value fewer words than they read. For example, the <31, 13, 3, false, OwnCode109, 7> shape
// values 7 of its 13 words and leaves words 7 to 12 to ValueExtraChannels.
template <int Words, int Header, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction, int Valued>
[[gnu::always_inline]] inline void DeviceTypeBase::DecodeShaped(const char* reply, const StationScaling& scaling,
                                                                COneData& sample) const
{
    ShapedWords<Words, LowByteFirst, Direction, Valued>(reinterpret_cast<const unsigned char*>(reply) + Header,
                                                        scaling, sample);
    RealtimeCommon(sample, scaling.dots);
    if constexpr (Valued < Words) {
        if (m_layout.extraChannels)
            ValueExtraChannels(sample, scaling);
    }
}

// Returns the scaling kept for the station only while the look-up's stamp is non-zero and matches
// the stamp it was kept under. Otherwise it returns null and the caller takes the checked path. A
// negative FacIndex turns into a huge size_t and so also gives null, as does a slot that was never
// filled.
[[gnu::always_inline]] inline const StationScaling* DeviceTypeBase::KeptScaling(int FacIndex) const
{
    const quint64 stamp = m_lookup->ScalingStamp();
    if (stamp == 0 || stamp != m_keptStamp || static_cast<std::size_t>(FacIndex) >= m_kept.size())
        return nullptr;
    return m_kept[static_cast<std::size_t>(FacIndex)];
}

template <int Length, int Words, int Header, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction, int Valued>
bool DeviceTypeBase::DecodeRealtimeAs(QByteArrayView reply, COneData& sample, int FacIndex,
                                      ParseStatus* status) const
{
    // The header, two bytes per word and the two CRC bytes must fit the length. For <70, 16, 4>
    // that is 4 + 32 + 2 = 38 ≤ 70.
    static_assert(Length >= Header + 2 * Words + 2);
    return DecodeRealtimeFast<Length, Words, Header, LowByteFirst, Direction, Valued>(reply, sample, FacIndex, status);
}

// The usual reply: the exact length, a station seen before, an intact CRC.
// This path makes no call, so it keeps everything in registers.
template <int Length, int Words, int Header, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction, int Valued>
[[gnu::always_inline]] inline bool DeviceTypeBase::DecodeRealtimeFast(QByteArrayView reply, COneData& sample,
                                                                      int FacIndex, ParseStatus* status) const
{
    // Only an exact-length reply takes this path. A longer reply is still accepted, but by the
    // checked path, which runs the CRC over its whole size.
    if (reply.size() == Length && m_lookup) {
        const char* bytes = reply.data();
        const StationScaling* scaling = KeptScaling(FacIndex);
        if (scaling && CheckModbusCrc(bytes, Length)) {
            DecodeShaped<Words, Header, LowByteFirst, Direction, Valued>(bytes, *scaling, sample);
            if (status)
                *status = ParseStatus::Decoded;
            return true;
        }
    }
    // A wrong length, a station with no kept scaling, a changed stamp or a bad CRC all end here.
    return DecodeRealtimeAsChecked<Length, Words, Header, LowByteFirst, Direction, Valued>(reply, sample, FacIndex, status);
}

// Every other reply, by the rules of DecodeRealtimeByLayout.
template <int Length, int Words, int Header, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction, int Valued>
[[gnu::noinline]] bool DeviceTypeBase::DecodeRealtimeAsChecked(QByteArrayView reply, COneData& sample, int FacIndex,
                                                               ParseStatus* status) const
{
    if (!m_lookup)
        return Refuse(status, ParseStatus::NoLookup);
    const qsizetype size = reply.size();
    // Only a short reply is refused. Extra bytes are allowed, and the CRC below covers all of
    // them.
    if (size < Length)
        return Refuse(status, ParseStatus::WrongLength);
    const char* bytes = reply.data();
    if (!CheckModbusCrc(bytes, size))
        return RefuseCrc(FacIndex, status);

    const StationScaling* scaling = m_lookup->GetStationScaling(FacIndex);
    if (!scaling)
        return Refuse(status, ParseStatus::NoStation);
    // Keeping the scaling lets the station's next exact-length reply decode on the fast path.
    KeepScaling(FacIndex, scaling);
    // The length test leaves room for every word before the CRC.
    DecodeShaped<Words, Header, LowByteFirst, Direction, Valued>(bytes, *scaling, sample);
    if (status)
        *status = ParseStatus::Decoded;
    return true;
}

// Caches the scaling pointer per station under the look-up's current stamp. Stamp 0 keeps nothing,
// so KeptScaling always misses.
void DeviceTypeBase::KeepScaling(int FacIndex, const StationScaling* scaling) const
{
    // Station numbers run from 1 to a few hundred; a larger one is looked up every time.
    constexpr int kKeptStations = 4096;
    const quint64 stamp = m_lookup->ScalingStamp();
    if (stamp == 0 || FacIndex < 0 || FacIndex >= kKeptStations)
        return;
    if (stamp != m_keptStamp) {
        // A new stamp voids every kept pointer before the new one is stored, so no entry from an
        // older stamp is ever returned.
        std::fill(m_kept.begin(), m_kept.end(), nullptr);
        m_keptStamp = stamp;
    }
    const auto slot = static_cast<std::size_t>(FacIndex);
    // The vector grows only as far as the highest station kept. For example, station 300 with 10
    // slots grows it to 301, and the new slots are null.
    if (slot >= m_kept.size())
        m_kept.resize(slot + 1, nullptr);
    m_kept[slot] = scaling;
}

// The shapes the device types decode by.
template bool DeviceTypeBase::DecodeRealtimeAs<10, 1, 4, true, DeviceTypeBase::DirectionRule::None>(
    QByteArrayView, COneData&, int, ParseStatus*) const;
template bool DeviceTypeBase::DecodeRealtimeAs<10, 2, 4, true, DeviceTypeBase::DirectionRule::OwnCode109>(
    QByteArrayView, COneData&, int, ParseStatus*) const;
template bool DeviceTypeBase::DecodeRealtimeAs<10, 2, 4, true, DeviceTypeBase::DirectionRule::BaseCode109Or144>(
    QByteArrayView, COneData&, int, ParseStatus*) const;
template bool DeviceTypeBase::DecodeRealtimeAs<9, 2, 3, false, DeviceTypeBase::DirectionRule::None>(
    QByteArrayView, COneData&, int, ParseStatus*) const;
template bool DeviceTypeBase::DecodeRealtimeAs<13, 4, 3, false, DeviceTypeBase::DirectionRule::None>(
    QByteArrayView, COneData&, int, ParseStatus*) const;
template bool DeviceTypeBase::DecodeRealtimeAs<21, 8, 3, false, DeviceTypeBase::DirectionRule::OwnCode109>(
    QByteArrayView, COneData&, int, ParseStatus*) const;
template bool DeviceTypeBase::DecodeRealtimeAs<70, 16, 4, false, DeviceTypeBase::DirectionRule::BaseCode109Or144>(
    QByteArrayView, COneData&, int, ParseStatus*) const;
// Seven of the thirteen words are valued here; the remaining six go to the device type's
// ValueExtraChannels.
template bool DeviceTypeBase::DecodeRealtimeAs<31, 13, 3, false, DeviceTypeBase::DirectionRule::OwnCode109, 7>(
    QByteArrayView, COneData&, int, ParseStatus*) const;

bool DeviceTypeBase::DecodeRealtimeByLayout(QByteArrayView reply, COneData& sample, int FacIndex,
                                            ParseStatus* status) const
{
    if (!m_lookup)
        return Refuse(status, ParseStatus::NoLookup);
    // A device type with its own list of lengths accepts only those. Any other type accepts any
    // reply at least realtimeLength long.
    if (m_layout.ownRealtimeLengths ? !AcceptsRealtimeLength(reply.size()) : reply.size() < m_layout.realtimeLength)
        return Refuse(status, ParseStatus::WrongLength);
    if (!CheckFrame(reply, FacIndex, status))
        return false;

    const StationScaling* scaling = m_lookup->GetStationScaling(FacIndex);
    if (!scaling)
        return Refuse(status, ParseStatus::NoStation);

    const auto* data = reinterpret_cast<const unsigned char*>(reply.data());
    const qsizetype size = reply.size();
    RealtimeCommon(sample, scaling->dots);
    // Words are read only up to size - 2, so the CRC bytes are never taken as data. The count of
    // words actually read comes back.
    const int words = ReadWords(data, size - 2, m_layout.realtimeHeader, m_layout.wordsDecoded,
                                m_layout.lowByteFirst, sample.raw);
    // The length tests leave room for every word; should one not fit, it is
    // no value rather than what an earlier reply left.
    NoValues(sample, words, std::max(m_layout.wordsDecoded, m_layout.channelsValued));
    // Device type 9, for example, overrides DecodeRealtimeExtras to read its actuator and switch
    // bytes.
    if (m_layout.realtimeExtras)
        DecodeRealtimeExtras(data, size, sample);
    ValueChannels(sample, *scaling, words);
    if (status)
        *status = ParseStatus::Decoded;
    return true;
}
