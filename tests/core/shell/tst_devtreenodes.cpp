#include "MemoryTree.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TestRegistry.h"

#include "core/common/AppDir.h"
#include "core/common/ResStrings.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/DevTreeNodes.h"
#include "core/shell/ShellGlobals.h"
#include "core/shell/TreePopup.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Station
{
    QString name;
    int ord;
    int comm = 1;
    int type = 2;
};

} // namespace

// The station tree without its window: grouping, renumbering, moves between
// groups, the status lines' texts, selection and the pop-up's entries.
class TestDevTreeNodes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void groupsInOrderOfFirstAppearance();
    void statusLineTexts_data();
    void statusLineTexts();
    void removeRenumbersAndDropsEmptyGroup();
    void deleteSelectsStationNumberOne();
    void deletingTheLastStationAnnouncesDefaults();
    void modifyMovesToTheEndOfTheNewGroup();
    void modifyInPlaceRefreshesThreeTexts();
    void commStateUsesTheStationsOwnMode();
    void settersIgnoreUnknownStations();
    void clickTargets();
    void popupEntries_data();
    void popupEntries();

private:
    // Adds the stations to the list (saved) and builds the tree.
    void Build(const QList<Station>& stations);
    QString Line(int FacIndex, int pair) const;

    TempAppDir* m_app = nullptr;
    RecordingMessageBox* m_boxes = nullptr;
    MainFrameState* m_frame = nullptr;
    MemoryTree* m_tree = nullptr;
    DevTreeNodes* m_nodes = nullptr;
    QList<CStationRecord> m_announced;
};

void TestDevTreeNodes::init()
{
    g_nLanguage = 1;
    m_app = new TempAppDir;
    QVERIFY(m_app->isValid());
    m_boxes = new RecordingMessageBox;
    m_frame = new MainFrameState;
    QVERIFY(m_frame->ConnectEquDb());
    m_frame->Catalogue().LoadFiles(AppPath(u"Lang/fac_en.ini"), AppPath(u"Lang/elepro_en.ini"));
    m_tree = new MemoryTree;
    m_nodes = new DevTreeNodes(*m_tree, m_frame);
    m_tree->onSelChanged = [this](DevTreeControl::Item item) { m_nodes->OnSelChanged(item); };
    m_announced.clear();
    m_nodes->SetAnnounce([this](const CStationRecord& record) { m_announced.append(record); });
}

void TestDevTreeNodes::cleanup()
{
    delete m_nodes;
    delete m_tree;
    delete m_frame;
    delete m_boxes;
    delete m_app;
    g_nLanguage = 0;
    g_nUserPerm = 0;
}

void TestDevTreeNodes::Build(const QList<Station>& stations)
{
    for (const Station& s : stations) {
        CStationRecord record;
        record.FacName = s.name;
        record.ord = s.ord;
        record.Wele = u"G"_s + QString::number(s.ord);
        record.FacComm = s.comm;
        record.FacType = s.type;
        QVERIFY(m_frame->Stations().Add(record, true));
    }
    m_nodes->FillTree();
}

QString TestDevTreeNodes::Line(int FacIndex, int pair) const
{
    const CDevStruct* node = m_nodes->NodeOf(FacIndex);
    return node ? m_tree->GetItemText(node->items[size_t(pair)].hItem) : QString();
}

void TestDevTreeNodes::groupsInOrderOfFirstAppearance()
{
    Build({{u"S1"_s, 2}, {u"S2"_s, 0}, {u"S3"_s, 2}});
    QCOMPARE(m_tree->Roots().size(), 2);
    QStringList top;
    for (const QString& line : m_tree->Dump()) {
        if (line.size() - line.trimmed().size() <= 2)
            top << line;
    }
    QCOMPARE(top, (QStringList{u"G2"_s, u"  S1"_s, u"  S3"_s, u"G0"_s, u"  S2"_s}));
    QCOMPARE(m_tree->Count(), 2 + 3 * 8);
    // Nothing is selected by filling.
    QCOMPARE(m_tree->caret, DevTreeControl::Item(0));
    QVERIFY(m_announced.isEmpty());
}

void TestDevTreeNodes::statusLineTexts_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("English") << 1
        << QStringList{u"Device type:Automatic rain gauge"_s, u"Communication mode:TCP server (GPRS)"_s,
                       u"Communication state:Waiting for connection"_s, u"Real time data download:Close"_s,
                       u"Real time data download cycle:1Minute30Second"_s,
                       u"Historical data timing download:Open"_s,
                       u"Historical data download cycle:30Minute0Second"_s};
    QTest::newRow("Chinese") << 0
        << QStringList{u"设备类型: 自动雨量站"_s, u"通信方式: TCP服务器(GPRS)"_s, u"通信状态: 等待连接"_s,
                       u"实时数据定时下载: 关闭"_s, u"实时数据下载周期: 1分30秒"_s,
                       u"历史数据定时下载: 打开"_s, u"历史数据下载周期: 30分0秒"_s};
}

void TestDevTreeNodes::statusLineTexts()
{
    QFETCH(int, language);
    QFETCH(QStringList, lines);
    g_nLanguage = language;
    m_frame->Catalogue().LoadFiles(AppPath(language ? u"Lang/fac_en.ini" : u"Lang/fac.ini"),
                                   AppPath(language ? u"Lang/elepro_en.ini" : u"Lang/elepro.ini"));
    delete m_nodes;
    m_nodes = new DevTreeNodes(*m_tree, m_frame);
    CStationRecord record;
    record.FacName = u"Rain"_s;
    record.FacType = 6;
    record.FacComm = 3;
    record.SetCurDownloadCycle(90);
    QVERIFY(m_frame->Stations().Add(record, true));
    m_nodes->FillTree();
    QCOMPARE(Line(1, CDevStruct::kRealtimeCycle), lines[4]);
    m_nodes->SetHistoryAutoDownload(1, true);
    QStringList actual;
    for (int pair = CDevStruct::kDeviceType; pair < CDevStruct::kPairs; ++pair)
        actual << Line(1, pair);
    QCOMPARE(actual, lines);
    // The cycle setters show their fields as given.
    m_nodes->SetRealtimeCycle(1, 0, 75);
    QVERIFY(Line(1, CDevStruct::kRealtimeCycle).endsWith(language ? u"0Minute75Second"_s : u"0分75秒"_s));
}

void TestDevTreeNodes::removeRenumbersAndDropsEmptyGroup()
{
    Build({{u"A"_s, 1}, {u"B"_s, 2}, {u"C"_s, 1}});
    const DevTreeControl::Item stationA = m_nodes->NodeOf(1)->hDevItem;
    QCOMPARE(m_nodes->RemoveStation(2), stationA);
    QCOMPARE(m_tree->Roots().size(), 1);           // group 2 had only B
    QCOMPARE(m_nodes->Nodes().size(), 2);
    QCOMPARE(m_tree->GetItemText(m_nodes->NodeOf(2)->hDevItem), u"C"_s);
    // The former station 3 answers to number 2 now.
    m_nodes->SetRealtimeAutoDownload(2, true);
    QCOMPARE(Line(2, CDevStruct::kRealtimeAuto), u"Real time data download:Open"_s);
    QCOMPARE(m_nodes->RemoveStation(7), DevTreeControl::Item(0));
}

void TestDevTreeNodes::deleteSelectsStationNumberOne()
{
    Build({{u"A"_s, 1}, {u"B"_s, 2}, {u"C"_s, 1}});
    m_nodes->SelectFirstStation();
    m_tree->SelectCaret(m_nodes->NodeOf(2)->hDevItem);
    QCOMPARE(m_frame->CurStation().FacName, u"B"_s);

    // The frame has deleted the station from the list already.
    CStationRecord deleted = m_frame->CurStation();
    QVERIFY(m_frame->Stations().Remove(2));
    m_announced.clear();
    m_nodes->OnStationChanged(deleted, STATION_DELETE);
    QCOMPARE(m_nodes->SelectedStation(), m_nodes->NodeOf(1)->hDevItem);
    QCOMPARE(m_nodes->AnnouncedStation(), m_nodes->SelectedStation());
    QCOMPARE(m_frame->CurStation().FacName, u"A"_s);
    QVERIFY(!m_announced.isEmpty());
    QCOMPARE(m_announced.last().FacIndex, 1);
}

void TestDevTreeNodes::deletingTheLastStationAnnouncesDefaults()
{
    Build({{u"Only"_s, 0}});
    m_nodes->SelectFirstStation();
    QCOMPARE(m_frame->CurStation().FacName, u"Only"_s);
    CStationRecord deleted = m_frame->CurStation();
    QVERIFY(m_frame->Stations().Remove(1));
    m_nodes->OnStationChanged(deleted, STATION_DELETE);
    QCOMPARE(m_tree->Count(), 0);
    QCOMPARE(m_nodes->SelectedStation(), DevTreeControl::Item(0));
    QCOMPARE(m_frame->CurStation().FacIndex, 0);
    QCOMPARE(m_announced.last().FacName, LoadResString(440));
}

void TestDevTreeNodes::modifyMovesToTheEndOfTheNewGroup()
{
    Build({{u"A"_s, 1}, {u"B"_s, 1}, {u"C"_s, 2}, {u"D"_s, 2}});
    m_nodes->SetHistoryAutoDownload(1, true);
    const QString lineOfA = Line(1, CDevStruct::kHistoryAuto);
    const DevTreeControl::Item oldB = m_nodes->NodeOf(2)->hDevItem;

    CStationRecord b;
    QVERIFY(m_frame->GetDeviceByIndex(2, b));
    b.ord = 2;
    b.Wele = u"G2"_s;
    QVERIFY(m_frame->Stations().Update(2, b, true));
    m_nodes->OnStationChanged(b, STATION_MODIFY);

    QVERIFY(!m_tree->Exists(oldB));
    const DevTreeControl::Item newB = m_nodes->NodeOf(2)->hDevItem;
    const DevTreeControl::Item groupTwo = m_tree->Roots().at(1);
    QCOMPARE(m_tree->GetParentItem(newB), groupTwo);
    QCOMPARE(m_tree->At(groupTwo).children.last(), newB);   // last in the group
    QCOMPARE(m_nodes->SelectedStation(), newB);
    QCOMPARE(m_tree->caret, newB);
    // The other stations keep their numbers and lines.
    QCOMPARE(m_tree->GetItemText(m_nodes->NodeOf(1)->hDevItem), u"A"_s);
    QCOMPARE(m_tree->GetItemText(m_nodes->NodeOf(3)->hDevItem), u"C"_s);
    QCOMPARE(Line(1, CDevStruct::kHistoryAuto), lineOfA);
    // Moving the last station of a group out removes the group.
    CStationRecord a;
    QVERIFY(m_frame->GetDeviceByIndex(1, a));
    a.ord = 5;
    QVERIFY(m_frame->Stations().Update(1, a, true));
    m_nodes->OnStationChanged(a, STATION_MODIFY);
    QCOMPARE(m_tree->Roots().size(), 2);
    QCOMPARE(m_tree->GetParentItem(m_nodes->NodeOf(1)->hDevItem), m_tree->Roots().at(1));
}

void TestDevTreeNodes::modifyInPlaceRefreshesThreeTexts()
{
    Build({{u"A"_s, 1, 1, 2}, {u"B"_s, 1, 3, 2}});
    m_nodes->SetCommState(2, true);
    const QString state = Line(2, CDevStruct::kCommState);
    const QString group = m_tree->GetItemText(m_tree->Roots().first());
    CStationRecord b;
    QVERIFY(m_frame->GetDeviceByIndex(2, b));
    b.FacName = u"B2"_s;
    b.FacType = 9;
    b.FacComm = 2;
    b.Wele = u"Renamed"_s;
    QVERIFY(m_frame->Stations().Update(2, b, true));
    m_nodes->OnStationChanged(b, STATION_MODIFY);
    QCOMPARE(m_tree->GetItemText(m_nodes->NodeOf(2)->hDevItem), u"B2"_s);
    QCOMPARE(Line(2, CDevStruct::kDeviceType), u"Device type:Automatic evaporation station"_s);
    QCOMPARE(Line(2, CDevStruct::kCommMode), u"Communication mode:TCP client"_s);
    QCOMPARE(Line(2, CDevStruct::kCommState), state);
    QCOMPARE(m_tree->GetItemText(m_tree->Roots().first()), group);
}

void TestDevTreeNodes::commStateUsesTheStationsOwnMode()
{
    Build({{u"Serial"_s, 1, 1}, {u"Client"_s, 1, 2}});
    m_nodes->SelectFirstStation();
    QCOMPARE(m_frame->CurStation().FacComm, 1);
    m_nodes->SetCommState(2, true);
    const DevTreeControl::Item station = m_nodes->NodeOf(2)->hDevItem;
    QVERIFY(m_nodes->IsOnline(station));
    QCOMPARE(m_tree->GetItemData(station), 1);
    QCOMPARE(Line(2, CDevStruct::kCommState), u"Communication state:Connected"_s);
    m_nodes->SetCommState(2, false);
    QVERIFY(!m_nodes->IsOnline(station));
    QCOMPARE(Line(2, CDevStruct::kCommState), u"Communication state:Disconnected"_s);
    QVERIFY(!m_nodes->IsOnline(m_nodes->NodeOf(1)->hDevItem));
}

void TestDevTreeNodes::settersIgnoreUnknownStations()
{
    Build({{u"A"_s, 1}});
    const QStringList before = m_tree->Dump();
    m_nodes->SetCommState(2, true);
    m_nodes->SetRealtimeAutoDownload(0, true);
    m_nodes->SetHistoryCycle(-1, 1, 1);
    m_nodes->UpdateStationNode(1, 5);
    QCOMPARE(m_tree->Dump(), before);
    QCOMPARE(m_nodes->InsertStation(9), DevTreeControl::Item(0));
}

void TestDevTreeNodes::clickTargets()
{
    Build({{u"A"_s, 1}, {u"B"_s, 1}});
    m_nodes->SelectFirstStation();
    const CDevStruct* a = m_nodes->NodeOf(1);
    const CDevStruct* b = m_nodes->NodeOf(2);
    QCOMPARE(m_announced.size(), 1);

    // A group keeps the current station: nothing is announced.
    m_tree->SelectCaret(a->items[CDevStruct::kGroup].hItem);
    QCOMPARE(m_announced.size(), 1);
    QCOMPARE(m_frame->CurStation().FacName, u"A"_s);
    // A status line stands for its station.
    m_tree->SelectCaret(b->items[CDevStruct::kHistoryCycle].hItem);
    QCOMPARE(m_announced.size(), 2);
    QCOMPARE(m_frame->CurStation().FacName, u"B"_s);
    QCOMPARE(m_nodes->SelectedStation(), b->hDevItem);
    // Its own station again announces nothing new.
    m_tree->SelectCaret(b->hDevItem);
    QCOMPARE(m_announced.size(), 2);

    QCOMPARE(m_nodes->KindOf(a->items[CDevStruct::kGroup].hItem), DevTreeNodes::ItemKind::Group);
    QCOMPARE(m_nodes->KindOf(a->hDevItem), DevTreeNodes::ItemKind::Station);
    QCOMPARE(m_nodes->KindOf(a->items[CDevStruct::kCommMode].hItem), DevTreeNodes::ItemKind::Line);
    QCOMPARE(m_nodes->StationForDraw(a->items[CDevStruct::kGroup].hItem), a->hDevItem);
    QCOMPARE(m_nodes->StationForDraw(b->items[CDevStruct::kCommMode].hItem), b->hDevItem);
}

void TestDevTreeNodes::popupEntries_data()
{
    QTest::addColumn<bool>("onItem");
    QTest::addColumn<int>("perm");
    QTest::addColumn<int>("comm");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("entries");
    using namespace TreePopup;
    QTest::newRow("superuser, TCP station") << true << 0 << 2 << 1
        << QList<int>{kDeviceConfig, 0, kCreateDevice, kDeleteDevice, 0, kStartComm, kCloseComm};
    QTest::newRow("superuser, serial station") << true << 0 << 1 << 1
        << QList<int>{kDeviceConfig, 0, kCreateDevice, kDeleteDevice, 0};
    QTest::newRow("superuser, client mode") << true << 0 << 3 << 3
        << QList<int>{kDeviceConfig, 0, kCreateDevice, kDeleteDevice, 0};
    QTest::newRow("ordinary, TCP station") << true << 1 << 3 << 1 << QList<int>{kStartComm, kCloseComm};
    QTest::newRow("ordinary, serial station") << true << 1 << 1 << 1 << QList<int>{};
    QTest::newRow("superuser, empty space") << false << 0 << 2 << 1 << QList<int>{kCreateDevice};
    QTest::newRow("ordinary, empty space") << false << 2 << 2 << 1 << QList<int>{};
}

void TestDevTreeNodes::popupEntries()
{
    QFETCH(bool, onItem);
    QFETCH(int, perm);
    QFETCH(int, comm);
    QFETCH(int, mode);
    QFETCH(QList<int>, entries);
    QCOMPARE(TreePopup::Entries(onItem, perm, comm, mode), entries);
}

CORVANE_TEST(TestDevTreeNodes)
#include "tst_devtreenodes.moc"
