/*
 * Tests DevTreeNodes and DevTreeModel, the station tree built from the frame's station registry.
 * It covers grouping by ord, the seven status lines under each station, renumbering after a
 * delete, moves between groups, selection announcements, dataChanged repaints and the pop-up
 * menu's entries. Each test gets a fresh app folder with the English catalogue loaded, a
 * FrameTreeSource over the registry and status, and a model watched by QAbstractItemModelTester.
 * Build adds records to the registry and then fills the tree; tests then drive the nodes' setters
 * and compare item texts or recorded signals.
 */
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TestRegistry.h"
#include "core/common/Session.h"
#include "core/registry/RegistryIds.h"

#include "core/common/ResStrings.h"
#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/DevTreeModel.h"
#include "core/shell/DevTreeSource.h"
#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"
#include "core/shell/TreePopup.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// ord picks the station's group; comm and type become FacComm and FacType and default to 1 and 2.
struct Station
{
    QString name;
    int ord;
    int comm = 1;
    int type = 2;
};

using Item = DevTreeControl::Item;

// The tree as indented text lines: two blanks per level.
void DumpRows(const QAbstractItemModel& model, const QModelIndex& parent, int level, QStringList& out)
{
    // Depth first, so each item's children follow it directly, as they do on screen.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        out << QString(level * 2, u' ') + index.data().toString();
        DumpRows(model, index, level + 1, out);
    }
}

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

    void commStateRepaintsEveryLine();
    void selectionRepaintsTheStationsWhoseLookChanged();
    void modelSignalsStayConsistent();
    void fillShowsTheStoredTimedDownloads();

private:
    // Adds the stations to the list (saved) and builds the tree.
    void Build(const QList<Station>& stations);
    // Text of status line pair under station FacIndex, or an empty string when no node has that
    // index.
    QString Line(int FacIndex, int pair) const;

    TempAppDir* m_app = nullptr;
    RecordingMessageBox* m_boxes = nullptr;
    MainFrameState* m_frame = nullptr;
    std::unique_ptr<FrameTreeSource> m_source;
    DevTreeModel* m_tree = nullptr;
    DevTreeNodes* m_nodes = nullptr;
    QAbstractItemModelTester* m_tester = nullptr;
    // Records passed to the announce callback, oldest first.
    QList<CStationRecord> m_announced;

    QStringList Dump() const
    {
        QStringList out;
        DumpRows(*m_tree, {}, 0, out);
        return out;
    }
    int Roots() const { return m_tree->rowCount(); }
    Item Root(int row) const { return DevTreeModel::ItemOf(m_tree->index(row, 0)); }
    // Counts rows at every level: groups, stations and status lines.
    int Count() const { return int(Dump().size()); }
    void MakeTree();
};

void TestDevTreeNodes::init()
{
    // Language 1 selects the English texts that most comparisons expect.
    Session::Set(Session::WithLanguage(1));
    m_app = new TempAppDir;
    QVERIFY(m_app->isValid());
    m_boxes = new RecordingMessageBox;
    m_frame = new MainFrameState(m_app->folder(), m_app->log());
    // The equipment database must connect before stations can be added.
    QVERIFY(m_frame->Registry().ConnectEquDb());
    m_frame->Registry().Catalogue().LoadFiles(m_app->filePath(u"Lang/fac_en.ini"), m_app->filePath(u"Lang/elepro_en.ini"));
    m_source = std::make_unique<FrameTreeSource>(m_frame->Registry(), m_frame->Status());
    MakeTree();
}

void TestDevTreeNodes::MakeTree()
{
    // Can run again within a test (statusLineTexts does). The tester goes before the model it
    // watches, and the new nodes get the announce callback again with an empty record list.
    delete m_tester;
    delete m_tree;
    m_tree = new DevTreeModel(*m_source);
    // Every model signal is checked against the model's answers, and failures count as test
    // failures.
    m_tester = new QAbstractItemModelTester(m_tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_nodes = &m_tree->Nodes();
    m_announced.clear();
    m_nodes->SetAnnounce([this](const CStationRecord& record) { m_announced.append(record); });
}

void TestDevTreeNodes::cleanup()
{
    // Deletes in dependence order: the tester watches the model, the model reads m_source, and
    // m_source reads the frame's registry and status.
    delete m_tester;
    m_tester = nullptr;
    delete m_tree;
    m_tree = nullptr;
    m_source.reset();
    delete m_frame;
    delete m_boxes;
    delete m_app;
    Session::Set({.language = 0, .userPerm = 0});
}

void TestDevTreeNodes::Build(const QList<Station>& stations)
{
    for (const Station& s : stations) {
        CStationRecord record;
        record.FacName = s.name;
        record.ord = s.ord;
        // Wele becomes G followed by ord, so ord 2 gives G2, as in the expected group lines.
        record.Wele = u"G"_s + QString::number(s.ord);
        record.FacComm = s.comm;
        record.FacType = s.type;
        QVERIFY(m_frame->Registry().Stations().Add(record, true));
    }
    // Fills only once all records are in the registry.
    m_nodes->FillTree();
}

QString TestDevTreeNodes::Line(int FacIndex, int pair) const
{
    const CDevStruct* node = m_nodes->NodeOf(FacIndex);
    // items is indexed by the pair constants, such as CDevStruct::kCommState.
    return node ? m_tree->GetItemText(node->items[size_t(pair)].hItem) : QString();
}

void TestDevTreeNodes::groupsInOrderOfFirstAppearance()
{
    // ord 2 appears first, so G2 comes before G0 although 0 is smaller.
    Build({{u"S1"_s, 2}, {u"S2"_s, 0}, {u"S3"_s, 2}});
    QCOMPARE(Roots(), 2);
    QStringList top;
    for (const QString& line : Dump()) {
        // Keeps lines indented by at most two blanks, meaning groups and stations; status lines
        // sit at four.
        if (line.size() - line.trimmed().size() <= 2)
            top << line;
    }
    QCOMPARE(top, (QStringList{u"G2"_s, u"  S1"_s, u"  S3"_s, u"G0"_s, u"  S2"_s}));
    // 2 groups plus 3 stations of 8 rows each (the station and its seven lines) makes 26.
    QCOMPARE(Count(), 2 + 3 * 8);
    // Nothing is selected by filling.
    QCOMPARE(m_tree->Caret(), DevTreeControl::Item(0));
    QVERIFY(m_announced.isEmpty());
}

void TestDevTreeNodes::statusLineTexts_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("English") << 1
        << QStringList{u"Device type: Automatic rain gauge"_s, u"Communication mode: TCP server (GPRS)"_s,
                       u"Communication state: Waiting for connection"_s, u"Timed real-time data download: Off"_s,
                       u"Real-time data download cycle: 1 min 30 s"_s,
                       u"Timed history data download: On"_s,
                       u"History data download cycle: 30 min 0 s"_s};
    QTest::newRow("Chinese") << 0
        << QStringList{u"设备类型: 自动雨量站"_s, u"通信方式: TCP服务器(GPRS)"_s, u"通信状态: 等待连接"_s,
                       u"实时数据定时下载: 关闭"_s, u"实时数据下载周期: 1分30秒"_s,
                       u"历史数据定时下载: 打开"_s, u"历史数据下载周期: 30分0秒"_s};
}

void TestDevTreeNodes::statusLineTexts()
{
    QFETCH(int, language);
    QFETCH(QStringList, lines);
    // Sets this row's language while the test runs.
    const Session::Scope session(Session::WithLanguage(language));
    // Language 0 loads the files without the _en suffix, giving the Chinese texts.
    m_frame->Registry().Catalogue().LoadFiles(m_app->filePath(language ? u"Lang/fac_en.ini" : u"Lang/fac.ini"),
                                   m_app->filePath(language ? u"Lang/elepro_en.ini" : u"Lang/elepro.ini"));
    // Rebuilds the tree so its texts come from the catalogue just loaded.
    MakeTree();
    CStationRecord record;
    record.FacName = u"Rain"_s;
    record.FacType = 6;
    record.FacComm = 3;
    // 90 s shows as 1 min 30 s.
    record.SetCurDownloadCycle(90);
    QVERIFY(m_frame->Registry().Stations().Add(record, true));
    m_nodes->FillTree();
    // Checked before the history setter runs, right after filling.
    QCOMPARE(Line(1, CDevStruct::kRealtimeCycle), lines[4]);
    m_nodes->SetHistoryAutoDownload(1, true);
    QStringList actual;
    for (int pair = CDevStruct::kDeviceType; pair < CDevStruct::kPairs; ++pair)
        actual << Line(1, pair);
    QCOMPARE(actual, lines);
    // The cycle setters show their fields as given.
    m_nodes->SetRealtimeCycle(1, 0, 75);
    QVERIFY(Line(1, CDevStruct::kRealtimeCycle).endsWith(language ? u"0 min 75 s"_s : u"0分75秒"_s));
}

void TestDevTreeNodes::removeRenumbersAndDropsEmptyGroup()
{
    // A and C go into group 1 and B into group 2, as stations 1 to 3.
    Build({{u"A"_s, 1}, {u"B"_s, 2}, {u"C"_s, 1}});
    const DevTreeControl::Item stationA = m_nodes->NodeOf(1)->hDevItem;
    // Removing B returns the item of station 1, A.
    QCOMPARE(m_nodes->RemoveStation(2), stationA);
    QCOMPARE(Roots(), 1);           // group 2 had only B
    QCOMPARE(m_nodes->Nodes().size(), 2);
    // C was station 3 and now answers as station 2.
    QCOMPARE(m_tree->GetItemText(m_nodes->NodeOf(2)->hDevItem), u"C"_s);
    // The former station 3 answers to number 2 now.
    m_nodes->SetRealtimeAutoDownload(2, true);
    QCOMPARE(Line(2, CDevStruct::kRealtimeAuto), u"Timed real-time data download: On"_s);
    // An unknown index returns 0.
    QCOMPARE(m_nodes->RemoveStation(7), DevTreeControl::Item(0));
}

void TestDevTreeNodes::deleteSelectsStationNumberOne()
{
    Build({{u"A"_s, 1}, {u"B"_s, 2}, {u"C"_s, 1}});
    m_nodes->SelectFirstStation();
    // Moving the caret to B's item makes B the current station through the model's selection path.
    m_tree->SelectCaret(m_nodes->NodeOf(2)->hDevItem);
    QCOMPARE(m_frame->Status().CurStation().FacName, u"B"_s);

    // The frame has deleted the station from the list already.
    CStationRecord deleted = m_frame->Status().CurStation();
    // Removed from the registry first, as the frame does before telling the tree.
    QVERIFY(m_frame->Registry().Stations().Remove(2));
    // Cleared so that only the delete's announcements are checked.
    m_announced.clear();
    m_nodes->OnStationChanged(deleted, STATION_DELETE);
    QCOMPARE(m_nodes->SelectedStation(), m_nodes->NodeOf(1)->hDevItem);
    QCOMPARE(m_nodes->AnnouncedStation(), m_nodes->SelectedStation());
    QCOMPARE(m_frame->Status().CurStation().FacName, u"A"_s);
    QVERIFY(!m_announced.isEmpty());
    QCOMPARE(m_announced.last().FacIndex, 1);
}

void TestDevTreeNodes::deletingTheLastStationAnnouncesDefaults()
{
    Build({{u"Only"_s, 0}});
    m_nodes->SelectFirstStation();
    QCOMPARE(m_frame->Status().CurStation().FacName, u"Only"_s);
    CStationRecord deleted = m_frame->Status().CurStation();
    QVERIFY(m_frame->Registry().Stations().Remove(1));
    m_nodes->OnStationChanged(deleted, STATION_DELETE);
    // With its only station gone, the group disappears as well.
    QCOMPARE(Count(), 0);
    QCOMPARE(m_nodes->SelectedStation(), DevTreeControl::Item(0));
    // FacIndex 0 means no current station is left.
    QCOMPARE(m_frame->Status().CurStation().FacIndex, 0);
    // The announced record carries the default station name from the resources.
    QCOMPARE(m_announced.last().FacName, LoadResString(RegistryIds::kStrDefaultStationName));
}

void TestDevTreeNodes::modifyMovesToTheEndOfTheNewGroup()
{
    // Group 1 holds A and B, and group 2 holds C and D.
    Build({{u"A"_s, 1}, {u"B"_s, 1}, {u"C"_s, 2}, {u"D"_s, 2}});
    // A's line is changed first so the move can be shown to leave it alone.
    m_nodes->SetHistoryAutoDownload(1, true);
    const QString lineOfA = Line(1, CDevStruct::kHistoryAuto);

    CStationRecord b;
    QVERIFY(m_frame->GetDeviceByIndex(2, b));
    b.ord = 2;
    b.Wele = u"G2"_s;
    QVERIFY(m_frame->Registry().Stations().Update(2, b, true));
    m_nodes->OnStationChanged(b, STATION_MODIFY);

    // Group 1 keeps only A.
    QCOMPARE(m_tree->rowCount(m_tree->index(0, 0)), 1);   // B left group 1
    const DevTreeControl::Item newB = m_nodes->NodeOf(2)->hDevItem;
    const DevTreeControl::Item groupTwo = Root(1);
    QCOMPARE(m_tree->GetParentItem(newB), groupTwo);
    const QModelIndex groupIndex = m_tree->IndexOf(groupTwo);
    // The last row of group two: B follows C and D.
    QCOMPARE(DevTreeModel::ItemOf(m_tree->index(m_tree->rowCount(groupIndex) - 1, 0, groupIndex)), newB);   // last in the group
    // The moved station becomes both the selected station and the caret.
    QCOMPARE(m_nodes->SelectedStation(), newB);
    QCOMPARE(m_tree->Caret(), newB);
    // The other stations keep their numbers and lines.
    QCOMPARE(m_tree->GetItemText(m_nodes->NodeOf(1)->hDevItem), u"A"_s);
    QCOMPARE(m_tree->GetItemText(m_nodes->NodeOf(3)->hDevItem), u"C"_s);
    QCOMPARE(Line(1, CDevStruct::kHistoryAuto), lineOfA);
    // Moving the last station of a group out removes the group.
    CStationRecord a;
    QVERIFY(m_frame->GetDeviceByIndex(1, a));
    // ord 5 is a new group. A was alone in group 1, so that group goes and G5 is added at the end,
    // leaving G2 and G5 as the two roots.
    a.ord = 5;
    QVERIFY(m_frame->Registry().Stations().Update(1, a, true));
    m_nodes->OnStationChanged(a, STATION_MODIFY);
    QCOMPARE(Roots(), 2);
    QCOMPARE(m_tree->GetParentItem(m_nodes->NodeOf(1)->hDevItem), Root(1));
}

void TestDevTreeNodes::modifyInPlaceRefreshesThreeTexts()
{
    // Fields in order: name, ord, comm, type.
    Build({{u"A"_s, 1, 1, 2}, {u"B"_s, 1, 3, 2}});
    // The state is set before the change so the test can show that the change keeps it.
    m_nodes->SetCommState(2, true);
    const QString state = Line(2, CDevStruct::kCommState);
    const QString group = m_tree->GetItemText(Root(0));
    CStationRecord b;
    QVERIFY(m_frame->GetDeviceByIndex(2, b));
    b.FacName = u"B2"_s;
    b.FacType = 9;
    b.FacComm = 2;
    // Wele changes as well, but the group text stays the same below.
    b.Wele = u"Renamed"_s;
    QVERIFY(m_frame->Registry().Stations().Update(2, b, true));
    m_nodes->OnStationChanged(b, STATION_MODIFY);
    QCOMPARE(m_tree->GetItemText(m_nodes->NodeOf(2)->hDevItem), u"B2"_s);
    QCOMPARE(Line(2, CDevStruct::kDeviceType), u"Device type: Automatic evaporation station"_s);
    QCOMPARE(Line(2, CDevStruct::kCommMode), u"Communication mode: TCP client"_s);
    // The comm state and the group text are the texts that stay unchanged.
    QCOMPARE(Line(2, CDevStruct::kCommState), state);
    QCOMPARE(m_tree->GetItemText(Root(0)), group);
}

void TestDevTreeNodes::commStateUsesTheStationsOwnMode()
{
    // Station 1 uses comm 1 and station 2 uses comm 2.
    Build({{u"Serial"_s, 1, 1}, {u"Client"_s, 1, 2}});
    m_nodes->SelectFirstStation();
    // The current station is station 1 with comm 1. Station 2's state text must come from its own
    // mode, not from the current station's.
    QCOMPARE(m_frame->Status().CurStation().FacComm, 1);
    m_nodes->SetCommState(2, true);
    const DevTreeControl::Item station = m_nodes->NodeOf(2)->hDevItem;
    QVERIFY(m_nodes->IsOnline(station));
    // Item data 1 marks the station as online.
    QCOMPARE(m_tree->GetItemData(station), 1);
    QCOMPARE(Line(2, CDevStruct::kCommState), u"Communication state: Connected"_s);
    m_nodes->SetCommState(2, false);
    QVERIFY(!m_nodes->IsOnline(station));
    QCOMPARE(Line(2, CDevStruct::kCommState), u"Communication state: Disconnected"_s);
    // Station 1 stays offline.
    QVERIFY(!m_nodes->IsOnline(m_nodes->NodeOf(1)->hDevItem));
}

void TestDevTreeNodes::settersIgnoreUnknownStations()
{
    Build({{u"A"_s, 1}});
    const QStringList before = Dump();
    // Indexes 2, 0 and -1 are not stations, so each setter must leave the tree unchanged.
    m_nodes->SetCommState(2, true);
    m_nodes->SetRealtimeAutoDownload(0, true);
    m_nodes->SetHistoryCycle(-1, 1, 1);
    // No station has index 5.
    m_nodes->UpdateStationNode(1, 5);
    QCOMPARE(Dump(), before);
    // With no record 9 in the registry, nothing is inserted and 0 comes back.
    QCOMPARE(m_nodes->InsertStation(9), DevTreeControl::Item(0));
}

void TestDevTreeNodes::clickTargets()
{
    Build({{u"A"_s, 1}, {u"B"_s, 1}});
    m_nodes->SelectFirstStation();
    const CDevStruct* a = m_nodes->NodeOf(1);
    const CDevStruct* b = m_nodes->NodeOf(2);
    // SelectFirstStation announced A once.
    QCOMPARE(m_announced.size(), 1);

    // A group keeps the current station: nothing is announced.
    m_tree->SelectCaret(a->items[CDevStruct::kGroup].hItem);
    QCOMPARE(m_announced.size(), 1);
    QCOMPARE(m_frame->Status().CurStation().FacName, u"A"_s);
    // A status line stands for its station.
    m_tree->SelectCaret(b->items[CDevStruct::kHistoryCycle].hItem);
    QCOMPARE(m_announced.size(), 2);
    QCOMPARE(m_frame->Status().CurStation().FacName, u"B"_s);
    QCOMPARE(m_nodes->SelectedStation(), b->hDevItem);
    // Its own station again announces nothing new.
    m_tree->SelectCaret(b->hDevItem);
    QCOMPARE(m_announced.size(), 2);

    // ItemKind tells group, station and status line apart.
    QCOMPARE(m_nodes->KindOf(a->items[CDevStruct::kGroup].hItem), DevTreeNodes::ItemKind::Group);
    QCOMPARE(m_nodes->KindOf(a->hDevItem), DevTreeNodes::ItemKind::Station);
    QCOMPARE(m_nodes->KindOf(a->items[CDevStruct::kCommMode].hItem), DevTreeNodes::ItemKind::Line);
    // A's group item maps to A's station item for drawing; B's status line maps to B's station.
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
    using namespace HostIds;
    // Only rows with comm 2 or 3 and mode 1 list kCmdStartComm and kCmdCloseComm; comm 1 and mode
    // 3 lists leave them out.
    QTest::newRow("superuser, TCP station") << true << 0 << 2 << 1
        << QList<int>{kCmdDeviceConfig, 0, kCmdCreateDevice, kCmdDeleteDevice, 0, kCmdStartComm, kCmdCloseComm};
    QTest::newRow("superuser, serial station") << true << 0 << 1 << 1
        << QList<int>{kCmdDeviceConfig, 0, kCmdCreateDevice, kCmdDeleteDevice, 0};
    QTest::newRow("superuser, client mode") << true << 0 << 3 << 3
        << QList<int>{kCmdDeviceConfig, 0, kCmdCreateDevice, kCmdDeleteDevice, 0};
    // An ordinary user (perm 1) sees only the communication commands.
    QTest::newRow("ordinary, TCP station") << true << 1 << 3 << 1 << QList<int>{kCmdStartComm, kCmdCloseComm};
    QTest::newRow("ordinary, serial station") << true << 1 << 1 << 1 << QList<int>{};
    // Clicking empty space offers only creation, and only to perm 0.
    QTest::newRow("superuser, empty space") << false << 0 << 2 << 1 << QList<int>{kCmdCreateDevice};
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

void TestDevTreeNodes::commStateRepaintsEveryLine()
{
    // Both stations use comm 3 and sit in group 1.
    Build({{u"A"_s, 1, 3}, {u"B"_s, 1, 3}});
    const QModelIndex station = m_tree->IndexOf(m_nodes->NodeOf(2)->hDevItem);
    QSignalSpy changed(m_tree, &QAbstractItemModel::dataChanged);
    m_nodes->SetCommState(2, true);
    // Every line of the station reports its new mark, not only the state line.
    QSet<int> lines;
    for (const QList<QVariant>& signal : changed) {
        const QModelIndex from = signal.at(0).value<QModelIndex>();
        const QModelIndex to = signal.at(1).value<QModelIndex>();
        const auto roles = signal.at(2).value<QList<int>>();
        // Counts only rows under station B whose change names OnlineRole.
        if (from.parent() == station && roles.contains(DevTreeModel::OnlineRole)) {
            for (int row = from.row(); row <= to.row(); ++row)
                lines.insert(row);
        }
    }
    // All seven status lines reported the change.
    QCOMPARE(lines.size(), 7);
    for (int row = 0; row < 7; ++row)
        QVERIFY(m_tree->index(row, 0, station).data(DevTreeModel::OnlineRole).toBool());
    QVERIFY(station.data(DevTreeModel::OnlineRole).toBool());
    // The other station's lines stay offline.
    const QModelIndex other = m_tree->IndexOf(m_nodes->NodeOf(1)->hDevItem);
    // Row 3 of A stands for any of A's lines.
    QVERIFY(!m_tree->index(3, 0, other).data(DevTreeModel::OnlineRole).toBool());
}

void TestDevTreeNodes::selectionRepaintsTheStationsWhoseLookChanged()
{
    // A network of stations in two groups: moving the selection must repaint
    // every station a view may show with the wrong look, and no more than
    // those (each repainted row makes the view measure it again).
    QList<Station> stations;
    // 1 + i % 2 puts odd stations in group 2 and even ones in group 1.
    for (int i = 1; i <= 8; ++i)
        stations.append({u"S%1"_s.arg(i), 1 + i % 2});
    Build(stations);
    m_nodes->SelectFirstStation();
    const auto itemOf = [this](int FacIndex) { return m_nodes->NodeOf(FacIndex)->hDevItem; };
    const auto selectedLooks = [this] {
        QSet<Item> selected;
        for (int group = 0; group < m_tree->rowCount(); ++group) {
            const QModelIndex parent = m_tree->index(group, 0);
            for (int row = 0; row < m_tree->rowCount(parent); ++row) {
                const QModelIndex station = m_tree->index(row, 0, parent);
                if (station.data(DevTreeModel::SelectedRole).toBool())
                    selected.insert(DevTreeModel::ItemOf(station));
            }
        }
        return selected;
    };
    struct Move
    {
        int to;
        QSet<int> repainted;   // FacIndex
    };
    // The first station is selected; each move repaints the one drawn selected
    // before and the new one; a move to the selected station repaints it alone.
    const QList<Move> moves{{5, {1, 5}}, {2, {5, 2}}, {2, {2}}, {8, {2, 8}}};
    for (const Move& move : moves) {
        // Exactly one station looks selected before each move.
        QCOMPARE(selectedLooks().size(), 1);
        QSignalSpy changed(m_tree, &QAbstractItemModel::dataChanged);
        m_nodes->SelectStation(itemOf(move.to));
        QSet<Item> repainted;
        for (const QList<QVariant>& signal : changed) {
            const QModelIndex from = signal.at(0).value<QModelIndex>();
            const QModelIndex to = signal.at(1).value<QModelIndex>();
            // Only changes that name SelectedRole count as repaints.
            if (!signal.at(2).value<QList<int>>().contains(DevTreeModel::SelectedRole))
                continue;
            for (int row = from.row(); row <= to.row(); ++row)
                repainted.insert(DevTreeModel::ItemOf(m_tree->index(row, 0, from.parent())));
        }
        QSet<Item> expected;
        for (const int FacIndex : move.repainted)
            expected.insert(itemOf(FacIndex));
        QCOMPARE(repainted, expected);
        // After the move, only the target looks selected.
        QCOMPARE(selectedLooks(), QSet<Item>{itemOf(move.to)});
    }
}

void TestDevTreeNodes::modelSignalsStayConsistent()
{
    // The tester checks every signal against the model's answers as the tree
    // fills, loses a station, moves one between groups and refills.
    Build({{u"A"_s, 1}, {u"B"_s, 2}, {u"C"_s, 1}, {u"D"_s, 3}});
    m_nodes->SelectFirstStation();
    // ords 1, 2 and 3 give three groups.
    QCOMPARE(m_tree->rowCount(), 3);
    // Group 1 holds A and C.
    QCOMPARE(m_tree->rowCount(m_tree->index(0, 0)), 2);
    QCOMPARE(m_tree->index(0, 0).data(DevTreeModel::KindRole).toInt(), int(DevTreeNodes::ItemKind::Group));
    const QModelIndex a = m_tree->index(0, 0, m_tree->index(0, 0));
    QCOMPARE(a.data(DevTreeModel::KindRole).toInt(), int(DevTreeNodes::ItemKind::Station));
    QVERIFY(a.data(DevTreeModel::SelectedRole).toBool());
    // Row 6 under A is its seventh and last status line.
    QCOMPARE(m_tree->index(6, 0, a).data(DevTreeModel::KindRole).toInt(), int(DevTreeNodes::ItemKind::Line));

    CStationRecord b;
    QVERIFY(m_frame->GetDeviceByIndex(2, b));
    QVERIFY(m_frame->Registry().Stations().Remove(2));
    // B was alone in group 2, so that group goes. The call returns station 1's item.
    QCOMPARE(m_tree->RemoveStation(2), m_nodes->NodeOf(1)->hDevItem);
    QCOMPARE(m_tree->rowCount(), 2);

    CStationRecord d;
    QVERIFY(m_frame->GetDeviceByIndex(3, d));
    d.ord = 1;
    QVERIFY(m_frame->Registry().Stations().Update(3, d, true));
    m_tree->UpdateStationNode(1, 3);
    // D leaves group 3 empty, so only group 1 remains.
    QCOMPARE(m_tree->rowCount(), 1);
    // Group 1 now holds A, C and D, with D last.
    QCOMPARE(m_tree->rowCount(m_tree->index(0, 0)), 3);
    QCOMPARE(m_tree->index(2, 0, m_tree->index(0, 0)).data().toString(), u"D"_s);
    // The moved station D takes the caret.
    QCOMPARE(m_tree->index(2, 0, m_tree->index(0, 0)), m_tree->IndexOf(m_tree->Caret()));

    CStationRecord e;
    e.FacName = u"E"_s;
    e.ord = 4;
    QVERIFY(m_frame->Registry().Stations().Add(e, true));
    // E's ord 4 opens a second group.
    QVERIFY(m_tree->InsertStation(4) != 0);
    QCOMPARE(m_tree->rowCount(), 2);
    m_nodes->FillTree();
    // A full refill gives 2 groups plus 4 stations of 8 rows each, which makes 34.
    QCOMPARE(Count(), 2 + 4 * 8);
}

CORVANE_TEST(TestDevTreeNodes)
#include "tst_devtreenodes.moc"

void TestDevTreeNodes::fillShowsTheStoredTimedDownloads()
{
    // The tree is filled after the pages armed their timers: its lines must
    // already say what the stations' settings say.
    CStationRecord record;
    record.FacName = u"Timed"_s;
    record.SetCurTimedDownload(1);
    record.SetHisTimedDownload(0);
    QVERIFY(m_frame->Registry().Stations().Add(record, true));
    // The same record object is added again with a new name and swapped flags, giving station 2.
    record.FacName = u"History only"_s;
    record.SetCurTimedDownload(0);
    record.SetHisTimedDownload(1);
    QVERIFY(m_frame->Registry().Stations().Add(record, true));
    // Fills after both records are stored, so the lines must show their saved flags.
    m_nodes->FillTree();
    QCOMPARE(Line(1, CDevStruct::kRealtimeAuto), u"Timed real-time data download: On"_s);
    QCOMPARE(Line(1, CDevStruct::kHistoryAuto), u"Timed history data download: Off"_s);
    QCOMPARE(Line(2, CDevStruct::kRealtimeAuto), u"Timed real-time data download: Off"_s);
    QCOMPARE(Line(2, CDevStruct::kHistoryAuto), u"Timed history data download: On"_s);
    // A line cut at the tree's edge can be read whole.
    const CDevStruct* node = m_nodes->NodeOf(1);
    const QModelIndex line = m_tree->IndexOf(node->items[size_t(CDevStruct::kDeviceType)].hItem);
    // The tooltip carries the whole display text.
    QCOMPARE(line.data(Qt::ToolTipRole), line.data(Qt::DisplayRole));
}
