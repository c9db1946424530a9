#include "TestRegistry.h"

#include "FakeStationLookup.h"
#include "Fixtures.h"
#include "SampleCheck.h"

#include "core/acquisition/DeviceType.h"
#include "core/acquisition/devices/DeviceTypeSet.h"
#include "core/acquisition/workmode/RelayFrame.h"

#include <QTest>

#include <functional>
#include <map>
#include <vector>

using namespace fixtures;

namespace {

constexpr int kStation = 4;

// A station of the type whose channels carry codes that the catalogue does not
// know (an installation deleted their elements): the wind direction 109, a user
// element whose parent is 109, the direction code 144 and plain ones.
StationScaling WithoutElements(int type)
{
    static const std::map<int, std::vector<int>> codes{
        {1, {108, 109}},
        {2, {109, 512, 144, 101, 102, 103, 104, 105, 106, 107, 108, 110, 111, 112, 113, 114}},
        {3, {101, 102, 108, 127}},
        {4, {101, 102, 109, 108, 129, 130, 127, 131, 132, 133}},
        {5, {101, 102, 100, 127, 108, 129, 130, 109}},
        {6, {104}},
        {7, {107, 101}},
        {8, {109, 512}},
        {9, {109, 512, 144, 155, 171, 164, 161, 163, 160, 162, 159, 101, 102, 103, 104, 105}},
    };
    FakeStationLookup catalogue;   // no element at all
    StationScaling& station = catalogue.AddStation(kStation);
    const std::vector<int>& own = codes.at(type);
    std::copy(own.begin(), own.end(), station.codes);
    for (int ch = 0; ch < 16; ++ch)
        station.baseCodes[ch] = station.codes[ch] == 512 ? 109 : station.codes[ch];
    // What the program's registry makes of such a station.
    StationScaling composed;
    catalogue.ComposeStationScaling(kStation, composed);
    return composed;
}

using Decode = std::function<bool(const ICDeviceType&, QList<COneData>&)>;

} // namespace

Q_DECLARE_METATYPE(Decode)

// A channel whose element code has no element in the catalogue holds no value,
// whatever the words it sends and whatever direction or coordinate rule its
// code would get, on every path a reading takes.
class TestChannelsWithoutElement : public QObject
{
    Q_OBJECT

private slots:
    void noValueOnEveryPath_data();
    void noValueOnEveryPath();
};

void TestChannelsWithoutElement::noValueOnEveryPath_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Decode>("decode");
    QTest::addColumn<bool>("live");   // a real-time sample, which a host relays
    const auto realtime = [](QByteArray reply) -> Decode {
        return [reply](const ICDeviceType& device, QList<COneData>& out) {
            COneData sample;
            const bool ok = device.DecodeRealtime(reply, sample, kStation);
            out = {sample};
            return ok;
        };
    };
    const auto history = [](QByteArray reply) -> Decode {
        return [reply](const ICDeviceType& device, QList<COneData>& out) mutable {
            return device.ParseHistory(reply, out, kStation);
        };
    };
    const std::map<int, std::pair<QByteArray, QByteArray>> replies{
        {1, {ART(), AHistory1()}},       {2, {B70(), BHistory3()}},    {3, {HandlerRT(), HandlerHistory()}},
        {4, {PortableRT1(), PortableHistory()}}, {5, {MenviRT(), MenviHistory24()}}, {6, {ART(), AHistory1()}},
        {7, {SoilRT(), SoilHistory()}}, {8, {ART(), AHistory1()}},    {9, {Z72(), BHistory3()}},
    };
    for (const auto& [type, pair] : replies) {
        QTest::addRow("type %d, real time", type) << type << realtime(pair.first) << true;
        QTest::addRow("type %d, history", type) << type << history(pair.second) << false;
    }
}

void TestChannelsWithoutElement::noValueOnEveryPath()
{
    QFETCH(int, type);
    QFETCH(Decode, decode);
    QFETCH(bool, live);
    FakeStationLookup lookup;
    lookup.AddStation(kStation, WithoutElements(type));
    DeviceTypeSet set(&lookup);
    QList<COneData> samples;
    QVERIFY(decode(*set.SelectDeviceType(type), samples));
    QVERIFY(!samples.isEmpty());
    for (const COneData& sample : samples) {
        CHECK_VALUES(sample, {});
        if (!live)
            continue;
        // A host relays the sample as it stands, and its clients store it so.
        const QByteArray frame = RelayFrame::Build(sample, kStation);
        int FacIndex = 0;
        COneData relayed;
        QVERIFY(RelayFrame::ParseBody(frame.mid(2, frame.size() - 4), FacIndex, relayed));
        CHECK_VALUES(relayed, {});
    }
}

CORVANE_TEST(TestChannelsWithoutElement)
#include "tst_noelement.moc"
