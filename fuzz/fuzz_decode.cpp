// Feeds arbitrary bytes to one decoder of one device type and checks what the
// callers rely on. The first input byte steers the harness so that the fuzzer
// gets past the length and CRC tests often: bit 0 pads the reply with zeros
// to the type's length, bit 1 appends a correct CRC, bit 2 asks for a station
// that does not exist.

#include "FakeStationLookup.h"
#include "FuzzCheck.h"

#include "core/acquisition/DeviceType.h"
#include "core/acquisition/devices/DeviceTypeSet.h"
#include "core/common/ModbusCrc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#ifndef FUZZ_DEVICE_TYPE
#error "FUZZ_DEVICE_TYPE selects the device type"
#endif

namespace {

constexpr int kStation = 1;

FakeStationLookup& Lookup()
{
    static FakeStationLookup lookup = [] {
        FakeStationLookup l;
        // Own and parent direction codes, a user element, odd ratios.
        StationScaling s = FakeStationLookup::Scaling({109, 144, 512, 101, 102, 109, 108, 131, 132, 133, 100, 500,
                                                       0, -1, 499, 501});
        s.baseCodes[2] = 109;
        s.baseCodes[15] = 144;
        const double ratios[] = {0.1, 1.0, -3.5, 1e300, 0.0, 1e-300, 7.0, 0.01};
        for (int ch = 0; ch < 16; ++ch) {
            s.ratio[ch] = ratios[ch % 8];
            s.offset[ch] = ch * 12.5 - 90;
            s.dots[ch] = ch % 5;
        }
        l.AddStation(kStation, s);
        return l;
    }();
    return lookup;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static DeviceTypeSet set(&Lookup());
    const ICDeviceType* device = set.SelectDeviceType(FUZZ_DEVICE_TYPE);
    const bool history = FUZZ_HISTORY != 0;

    const std::uint8_t mode = data[0];
    QByteArray reply(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const int length = history ? device->HistoryReplyLength() : device->RealtimeReplyLength();
    if ((mode & 1) && reply.size() < length - 2)
        reply.append(QByteArray(length - 2 - reply.size(), '\0'));
    if (mode & 2)
        AppendModbusCrc(reply);
    const int station = (mode & 4) ? kStation + 1 : kStation;

    Lookup().statusTexts.clear();
    const QByteArray before = reply;
    // The decoder gets a view of an exactly sized heap block, so a read past
    // the reply is a heap overflow the sanitizer sees; a QByteArray of its own
    // would carry a terminator and spare capacity that hide one.
    const std::unique_ptr<char[]> exact(new char[static_cast<std::size_t>(before.size())]);
    std::memcpy(exact.get(), before.constData(), static_cast<std::size_t>(before.size()));
    reply = QByteArray::fromRawData(exact.get(), before.size());
    QList<COneData> out(1);
    ParseStatus status = ParseStatus::Decoded;
    const bool ok = history ? device->ParseHistory(reply, out, station, &status)
                            : device->ParseRealtime(reply, out, station, &status);

    Require(ok == (status == ParseStatus::Decoded));
    Require(ok || out.isEmpty());
    Require(Lookup().statusTexts.size() == (status == ParseStatus::CrcError ? 1 : 0));
    switch (status) {
    case ParseStatus::Decoded:
        Require(reply == before);
        Require(CheckModbusCrc(before));
        Require(history ? !out.isEmpty() : out.size() == 1);
        break;
    case ParseStatus::WrongLength:
    case ParseStatus::NoLookup:
        Require(reply == before);
        break;
    case ParseStatus::CrcError:
        Require(!CheckModbusCrc(before));
        Require(reply.isEmpty());
        break;
    case ParseStatus::NoStation:
    case ParseStatus::NoRecords:
        Require(reply.isEmpty());
        break;
    }
    for (const COneData& sample : out) {
        Require(sample.valid == 1);
        for (int ch = 0; ch < 16; ++ch) {
            Require(sample.raw[ch] >= 0 && sample.raw[ch] <= 0xFFFF);
            Require(sample.raw[ch] != 0x7FFF || sample.value[ch] == 32767.0 || FUZZ_DEVICE_TYPE == 4);
        }
        for (quint8 bit : sample.status)
            Require(bit <= 1);
    }
    return 0;
}
