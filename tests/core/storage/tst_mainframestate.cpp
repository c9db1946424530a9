/*
 * Tests MainFrameState, which is built on a program folder and log and reached through its
 * registry, communications, status and data-database parts. Each test gets a new temporary app
 * folder, a message-box recorder and language 1 from `init`; `cleanup` undoes them. The tests
 * check that reports from drivers and channels reach one status line. They also check that
 * start-up loading reads stations and the element catalogue, and that the per-station scaling
 * cache follows changes to stations and user elements, as do drivers that decode through it. Other
 * tests cover server text parsing, the stored password and table creation for the data database.
 */
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/acquisition/DeviceType.h"
#include "core/acquisition/OneData.h"
#include "core/acquisition/devices/DeviceTypeSet.h"
#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>


using namespace Qt::StringLiterals;

// The frame's state: start-up loading, the services other parts call, the scaling
// cache of the drivers and the data-database settings.
class TestMainFrameState : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void servicesAreWired();
    void startUpLoadsStationsAndCatalogue();
    void commObjectsByNumber();
    void statusTextOnlyForTheCurrentStation();
    void trayBalloonOnlyWhenSwitchedOn();
    void scalingCacheFollowsChanges();
    void driversFollowScalingChanges();
    void driversDecodeWithTheShippedCatalogue();
    void dataDbSettings_data();
    void dataDbSettings();
    void dbConfigWithProtectedPassword();
    void serverTablesCreatedAtStart();

private:
    // Owned by the test object; made in `init`, deleted and cleared in `cleanup`, so no test sees
    // another test's folder or recorded boxes.
    TempAppDir* m_app = nullptr;
    RecordingMessageBox* m_boxes = nullptr;
};

void TestMainFrameState::init()
{
    m_app = new TempAppDir;
    QVERIFY(m_app->isValid());
    m_boxes = new RecordingMessageBox;
    // The texts compared in the tests are those given under language 1.
    Session::Set(Session::WithLanguage(1));
}

void TestMainFrameState::cleanup()
{
    // The language is set back before the recorder and folder are deleted.
    Session::Set({.language = 0});
    delete m_boxes;
    delete m_app;
    m_boxes = nullptr;
    m_app = nullptr;
}

void TestMainFrameState::servicesAreWired()
{
    // Station 2 is made current, so only reports for station 2 should reach the status line.
    MainFrameState frame(m_app->folder(), m_app->log());
    QSignalSpy texts(&frame, &MainFrameState::statusTextChanged);
    QSignalSpy marks(&frame, &MainFrameState::commStateChanged);
    CStationRecord current;
    current.FacIndex = 2;
    frame.Status().SetCurStation(current);

    // Drivers report through the registry's look-up, channels through the
    // communications; both reach the one status line, for the current station only.
    frame.Registry().SetStationStatusText(u"from a driver"_s, 2);
    frame.Comms().StatusText(u"from a channel"_s, 2);
    frame.Comms().StatusText(u"from another station"_s, 1);
    frame.Comms().CommState(3, true);
    // Two texts reach the line, from the driver and from the channel for station 2. The text for
    // station 1 is dropped, and the comm mark comes only through `commStateChanged`.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0][0].toString(), u"from a driver"_s);
    QCOMPARE(frame.Status().StatusText(), u"from a channel"_s);
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks[0][0].toInt(), 3);
    // The communications decode with the registry's look-up.
    QVERIFY(frame.Comms().SelectDeviceType(2));
}

namespace {

// Two stations in equ (the second with a user element code on channel 2) and a user element.
void FillStationDatabase(const ProgramFolder& folder)
{
    // Both stations get the same sixteen codes. Only station 2 has a definition in elepro for user
    // element 501, whose parent is 102.
    DbConnection db;
    QVERIFY(db.Open(StationRegistry::StationDbSettings(folder), u"test-fill", DbKind::Station));
    CStationRecord a;
    const int codes[16] = {101, 501, 109, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    a.SetChannelElements(codes);
    for (int n : {1, 2}) {
        QVariantList values = CDbOperateEqu::EquValues(a);
        // The first two values are the station's index and its name, S1 or S2; the rest come from
        // the empty record.
        values[0] = n;
        values[1] = QString(u"S"_s + QString::number(n));
        // One "?" plus ", ?" for each further column gives exactly one placeholder per column in
        // EquColumns.
        QVERIFY(db.Exec(u"INSERT INTO equ ("_s + CDbOperateEqu::EquColumns().join(u", "_s) + u") VALUES (?"_s
                            + u", ?"_s.repeated(CDbOperateEqu::EquColumns().size() - 1) + u')',
                        values));
    }
    QVERIFY(db.Exec(u"INSERT INTO elepro (FacIndex, UserEle, ParentEle, UserDefName, AdjustValue, ord, tmp) "
                    "VALUES (2, 501, 102, 'Dew', '0', 'NoUse', 'NoUse')"_s));
}

} // namespace

void TestMainFrameState::startUpLoadsStationsAndCatalogue()
{
    FillStationDatabase(m_app->folder());
    MainFrameState frame(m_app->folder(), m_app->log());
    // The same order as at start-up: connect, load stations, read the catalogue, then fill the
    // element ranges, which needs both.
    QVERIFY(frame.Registry().ConnectDB());
    QVERIFY(frame.Registry().LoadStations());
    frame.Registry().Catalogue().InitEleInfo(m_app->folder());
    frame.Registry().Catalogue().FillStationElementRanges();
    QCOMPARE(m_boxes->count(), 0);

    QCOMPARE(frame.GetStationCount(), 2);
    QCOMPARE(frame.Registry().Catalogue().GetEquTypeName(9), u"Automatic evaporation station"_s);
    QCOMPARE(frame.Registry().Catalogue().CountUserDefEle(2), 1);
    CUserDefEle user;
    QVERIFY(frame.Registry().FindUserElement(501, 2, user));
    QCOMPARE(user.unit, u"%RH"_s);
    CStationRecord s;
    QVERIFY(frame.GetDeviceByIndex(2, s));
    QCOMPARE(s.rangeMin[0], -50.0);   // air temperature
    QCOMPARE(s.rangeMax[2], 360.0);   // wind direction
    // The range comes from element 102 because station 2 defines 501 with 102 as its parent.
    QCOMPARE(s.rangeMax[1], 100.0);   // the user element's parent, humidity

    // A worker's snapshot is a copy: later changes of the list do not reach it.
    const QList<CStationRecord> snapshot = frame.StationSnapshot();
    QCOMPARE(snapshot.size(), 2);
    QCOMPARE(snapshot[1].FacName, u"S2"_s);
    QCOMPARE(snapshot[1].rangeMax[2], 360.0);

    // The station list's own connections reach the same file.
    QVERIFY(frame.Registry().ConnectEquDb());
    // `Remove` works through the station list's own connection, so ConnectEquDb has to come first.
    QVERIFY(frame.Registry().Stations().Remove(1));
    QCOMPARE(frame.GetStationCount(), 1);
    QCOMPARE(snapshot.size(), 2);
    QCOMPARE(snapshot[0].FacName, u"S1"_s);
}

void TestMainFrameState::commObjectsByNumber()
{
    MainFrameState frame(m_app->folder(), m_app->log());
    // Numbers are 1-based and nothing has been added yet, so 0 and 1 both give null.
    QVERIFY(!frame.Comms().GetCommDlg(0));
    QVERIFY(!frame.Comms().GetCommDlg(1));
    // Only the addresses matter here: the frame never touches the objects.
    int first = 0;
    int second = 0;
    frame.Comms().CommDlgs().push_back(reinterpret_cast<CCommDlg*>(&first));
    frame.Comms().CommDlgs().push_back(reinterpret_cast<CCommDlg*>(&second));
    QCOMPARE(frame.Comms().GetCommDlg(1), reinterpret_cast<CCommDlg*>(&first));
    QCOMPARE(frame.Comms().GetCommDlg(2), reinterpret_cast<CCommDlg*>(&second));
    // A number past the list's end or below 1 gives null instead of reading out of range.
    QVERIFY(!frame.Comms().GetCommDlg(3));
    QVERIFY(!frame.Comms().GetCommDlg(-1));
}

void TestMainFrameState::statusTextOnlyForTheCurrentStation()
{
    MainFrameState frame(m_app->folder(), m_app->log());
    QSignalSpy spy(&frame, &MainFrameState::statusTextChanged);
    CStationRecord current;
    current.FacIndex = 2;
    frame.Status().SetCurStation(current);
    // The plain status text counts as one signal of its own, which is why two are expected below.
    frame.Status().SetStatusText(u"welcome"_s);

    frame.Status().SetStationStatusText(u"from station 1"_s, 1);
    // A text for a station that is not current leaves the line and sends no signal.
    QCOMPARE(frame.Status().StatusText(), u"welcome"_s);
    frame.Status().SetStationStatusText(u"from station 2"_s, 2);
    QCOMPARE(frame.Status().StatusText(), u"from station 2"_s);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).toString(), u"from station 2"_s);
}

void TestMainFrameState::trayBalloonOnlyWhenSwitchedOn()
{
    MainFrameState frame(m_app->folder(), m_app->log());
    QSignalSpy spy(&frame, &MainFrameState::trayBalloonRequested);
    // Before SetShowPrompt(true) no balloon is asked for.
    frame.Status().ShowTrayBalloon(u"off"_s);
    QCOMPARE(spy.count(), 0);
    frame.Status().SetShowPrompt(true);
    const QString longText(300, u'x');
    frame.Status().ShowTrayBalloon(longText);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy[0][0].toString(), u"Weather station"_s);
    // The balloon's text is cut to its first 255 characters; the title is fixed.
    QCOMPARE(spy[0][1].toString(), longText.left(255));
}

void TestMainFrameState::scalingCacheFollowsChanges()
{
    FillStationDatabase(m_app->folder());
    MainFrameState frame(m_app->folder(), m_app->log());
    QVERIFY(frame.Registry().ConnectDB());
    QVERIFY(frame.Registry().LoadStations());
    frame.Registry().Catalogue().InitEleInfo(m_app->folder());

    const StationScaling* s = nullptr;
    // Scalings are by station number from 1, and with two stations loaded both 0 and 3 give null.
    QVERIFY(!frame.Registry().GetStationScaling(0));
    QVERIFY(!frame.Registry().GetStationScaling(3));
    QVERIFY((s = frame.Registry().GetStationScaling(1)));
    QCOMPARE(s->codes[0], 101);
    QCOMPARE(s->ratio[0], 0.1);
    QCOMPARE(s->dots[0], 1);
    // Station 1 uses code 501 with no definition of its own, so channel 2 falls back to base 100.
    QCOMPARE(s->baseCodes[1], 100);   // station 1 has no user element 501
    // A channel without element decodes every word to the no-value mark.
    QCOMPARE(s->ratio[1], 0.0);
    QCOMPARE(s->offset[1], 32767.0);
    QVERIFY((s = frame.Registry().GetStationScaling(2)));
    QCOMPARE(s->baseCodes[1], 102);

    // A new user element of station 1 shows at once.
    CUserDefEle user;
    // A copy of base element 127, tied to station 1 as user element 501, so channel 2 of station 1
    // now resolves to 127.
    QVERIFY(frame.Registry().FindBaseElement(127, user));
    user.FacIndex = 1;
    user.UserEle = 501;
    QVERIFY(frame.Registry().Catalogue().AddUserDefEle(user, false));
    QVERIFY((s = frame.Registry().GetStationScaling(1)));
    QCOMPARE(s->baseCodes[1], 127);
    QCOMPARE(s->dots[1], 1);
    QVERIFY(s->ratio[1] != 0.0);

    // So does a changed station: channel 1 now pressure with a calibration.
    CStationRecord station;
    QVERIFY(frame.GetDeviceByIndex(1, station));
    int codes[16];
    station.GetChannelElements(codes);
    codes[0] = 127;
    station.SetChannelElements(codes);
    // Only the first channel gets -1.5; the rest of the array is zero.
    double offsets[16] = {-1.5};
    station.SetCalibrations(offsets);
    QVERIFY(frame.Registry().Stations().Update(1, station, false));
    QVERIFY((s = frame.Registry().GetStationScaling(1)));
    QCOMPARE(s->codes[0], 127);
    // The cache is read again after `Update`, so a stale entry would still show code 101.
    QCOMPARE(s->offset[0], -1.5);

    // The cached answer equals the composed one for every station.
    for (int n = 1; n <= 2; ++n) {
        const StationScaling* cachedEntry = frame.Registry().GetStationScaling(n);
        QVERIFY(cachedEntry);
        const StationScaling cached = *cachedEntry;
        StationScaling composed;
        QVERIFY(frame.Registry().ComposeStationScaling(n, composed));
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(cached.codes[i], composed.codes[i]);
            QCOMPARE(cached.baseCodes[i], composed.baseCodes[i]);
            QCOMPARE(cached.dots[i], composed.dots[i]);
            QCOMPARE(cached.ratio[i], composed.ratio[i]);
            QCOMPARE(cached.offset[i], composed.offset[i]);
        }
    }
    // A removed station is gone from the cache, and its user elements with it; the
    // next station's elements move down with their station.
    QVERIFY(frame.Registry().ConnectEquDb());
    QVERIFY(frame.Registry().Stations().Remove(1));
    // After station 1 is removed, station 2 is renumbered to 1. Number 2 no longer exists, and
    // station 1 now has the old station 2's channel 2 base, 102.
    QVERIFY(!frame.Registry().GetStationScaling(2));
    QVERIFY((s = frame.Registry().GetStationScaling(1)));
    QCOMPARE(s->baseCodes[1], 102);
    // The user element added for the removed station is gone, and station 2's one user element now
    // belongs to station 1.
    QCOMPARE(frame.Registry().Catalogue().CountUserDefEle(1), 1);
    QCOMPARE(frame.Registry().Catalogue().CountUserDefEle(2), 0);
}

void TestMainFrameState::driversFollowScalingChanges()
{
    // Every change the registry's cache sees must reach the next decode.
    FillStationDatabase(m_app->folder());
    MainFrameState frame(m_app->folder(), m_app->log());
    QVERIFY(frame.Registry().ConnectDB());
    QVERIFY(frame.Registry().LoadStations());
    frame.Registry().Catalogue().InitEleInfo(m_app->folder());
    // The drivers take their scaling through the registry's look-up, so they must see every change
    // the cache makes.
    DeviceTypeSet drivers(&frame.Registry());
    const ICDeviceType* wind = drivers.SelectDeviceType(1);

    // Words 300 and 370; channel 1 carries no direction at either station.
    auto decode = [&](int FacIndex, ParseStatus& status) {
        QByteArray reply = QByteArray::fromHex("01010004 2C01 7201 DCF7");
        COneData sample;
        // The status is set back to Decoded before each call, so any other status must come from
        // the decoder itself.
        status = ParseStatus::Decoded;
        wind->DecodeRealtime(reply, sample, FacIndex, &status);
        return sample;
    };
    auto expected = [&](int FacIndex) {
        const StationScaling* s = frame.Registry().GetStationScaling(FacIndex);
        // The expected value is word 300 × ratio + offset of channel 1, or -1 for a station with
        // no scaling.
        return s ? 300 * s->ratio[0] + s->offset[0] : -1.0;
    };
    ParseStatus status;
    // Two rounds check that decoding again, which may come from the cache, gives the same value as
    // the first time.
    for (int round = 0; round < 2; ++round) {
        for (int n = 1; n <= 2; ++n) {
            QCOMPARE(decode(n, status).value[0], expected(n));
            QCOMPARE(status, ParseStatus::Decoded);
        }
    }
    const double before = decode(1, status).value[0];

    CStationRecord station;
    QVERIFY(frame.GetDeviceByIndex(1, station));
    double offsets[16] = {-1.5};
    station.SetCalibrations(offsets);
    QVERIFY(frame.Registry().Stations().Update(1, station, false));
    QCOMPARE(decode(1, status).value[0], expected(1));
    // The calibration now in effect must change the result, so the match above cannot come from an
    // unchanged scaling.
    QVERIFY(decode(1, status).value[0] != before);

    CUserDefEle user;
    QVERIFY(frame.Registry().FindBaseElement(127, user));
    user.FacIndex = 2;
    user.UserEle = 501;
    QVERIFY(frame.Registry().Catalogue().AddUserDefEle(user, false));
    QCOMPARE(decode(2, status).value[0], expected(2));

    // Station 2 becomes station 1; there is no station 2 any more.
    const double second = decode(2, status).value[0];
    QVERIFY(frame.Registry().ConnectEquDb());
    QVERIFY(frame.Registry().Stations().Remove(1));
    // Decoding for a number that no longer exists reports NoStation.
    decode(2, status);
    QCOMPARE(status, ParseStatus::NoStation);
    QCOMPARE(decode(1, status).value[0], expected(1));
    // The station now numbered 1 decodes exactly as station 2 did before the removal.
    QCOMPARE(decode(1, status).value[0], second);
}

void TestMainFrameState::driversDecodeWithTheShippedCatalogue()
{
    MainFrameState frame(m_app->folder(), m_app->log());
    QVERIFY(frame.Registry().ConnectDB());
    frame.Registry().Catalogue().InitEleInfo(m_app->folder());
    CStationRecord station;
    station.FacType = 2;
    const int codes[16] = {101, 102, 104, 108, 109, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    station.SetChannelElements(codes);
    double offsets[16] = {0.5};
    station.SetCalibrations(offsets);
    // `Add` gives the only station number 1, which ParseRealtime is given below.
    QVERIFY(frame.Registry().Stations().Add(station, false));

    // A 38-byte reply of the 16-channel station: words 250, 0x7FFF, 0x8000, -1, 3657, 3599, …
    QByteArray reply = QByteArray::fromHex(
        "01030040 00FA 7FFF 8000 FFFF 0E49 0E0F FECF 1C20 7FFF 0001 0002 0003 0004 0005 0006 0007 14AB");
    DeviceTypeSet drivers(&frame.Registry());
    QList<COneData> out;
    QVERIFY(drivers.SelectDeviceType(station.FacType)->ParseRealtime(reply, out, 1));
    QCOMPARE(out.size(), 1);
    const COneData& s = out.first();
    // Word 250 × 0.1 + 0.5 gives 25.5.
    QCOMPARE(s.value[0], 25.5);      // air temperature in 0.1 degrees, channel offset 0.5
    QCOMPARE(s.value[1], 32767.0);   // no value
    // The words are signed: 0x8000 is -32768, which × 0.1 gives -3276.8, and 0xFFFF is -1, which
    // gives -0.1.
    QCOMPARE(s.value[2], -3276.8);   // rain in 0.1 mm
    QCOMPARE(s.value[3], -0.1);      // wind speed in 0.1 m/s
    QCOMPARE(s.value[4], 57.0);      // wind direction in degrees, folded into a turn
    QCOMPARE(s.value[5], 32767.0);   // no element: missing, never the word itself
    // Channel 5 is read in whole degrees and channel 6 has no element, so both carry 0 decimals.
    const int dots[6] = {1, 1, 1, 1, 0, 0};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(s.dots[size_t(i)], dots[i]);
}

void TestMainFrameState::dataDbSettings_data()
{
    QTest::addColumn<int>("dbType");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("server_expected");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // Type 1 selects the server. With no port given it uses 5432, and the text is trimmed;
    // brackets around an IPv6 address are removed, while a bare IPv6 address is not split at its
    // colons.
    QTest::newRow("server even with an empty server text") << 1 << QString() << true << QString() << 5432;
    QTest::newRow("host and port") << 1 << u"db.example:6543"_s << true << u"db.example"_s << 6543;
    QTest::newRow("host alone") << 1 << u" 10.0.0.7 "_s << true << u"10.0.0.7"_s << 5432;
    QTest::newRow("bracketed IPv6 with port") << 1 << u"[::1]:5433"_s << true << u"::1"_s << 5433;
    QTest::newRow("bare IPv6") << 1 << u"fe80::1"_s << true << u"fe80::1"_s << 5432;
    // Types 0 and 2 both ignore the server text and use the local file.
    QTest::newRow("dbtype 0") << 0 << u"db.example"_s << false << QString() << 0;
    QTest::newRow("dbtype 2 is the local file") << 2 << u"db.example"_s << false << QString() << 0;
}

void TestMainFrameState::dataDbSettings()
{
    QFETCH(int, dbType);
    QFETCH(QString, server);
    QFETCH(bool, server_expected);
    MainFrameState frame(m_app->folder(), m_app->log());
    frame.DataDb().Set(dbType, server, u"weather"_s, u"reader"_s, u"pw"_s);
    QCOMPARE(frame.DataDb().DbType(), dbType);
    const DbConnectionSettings s = frame.DataDb().Settings();
    // Only server rows are given a host and port to check.
    if (!server_expected) {
        QCOMPARE(s.engine, DbEngine::Sqlite);
        // The local file sits at Data/Access/dat.db under the program folder.
        QCOMPARE(s.path, m_app->filePath(u"Data/Access/dat.db"));
        return;
    }
    QFETCH(QString, host);
    QFETCH(int, port);
    QCOMPARE(s.engine, DbEngine::Postgres);
    QCOMPARE(s.host, host);
    QCOMPARE(s.port, port);
    QCOMPARE(s.database, u"weather"_s);
    QCOMPARE(s.user, u"reader"_s);
    QCOMPARE(s.password, u"pw"_s);
    // The description of the settings must leave out the password.
    QVERIFY(!s.Describe().contains(u"pw"_s));
}

void TestMainFrameState::dbConfigWithProtectedPassword()
{
    QTemporaryDir config;
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    // The config location is moved into a temporary folder, and the scope guard puts the old value
    // back even if a check fails.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    auto restore = qScopeGuard([&] {
        if (oldXdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldXdg);
    });
    ProgramConfig ini(m_app->folder());
    QVERIFY(ini.SetDbType(1));
    QVERIFY(ini.SetDbServer(u"127.0.0.1:6000"_s));
    QVERIFY(ini.SetDbDatabase(u"weather"_s));
    QVERIFY(ini.SetDbUid(u"u"_s));
    // The quotes in the password test that it survives storing and reading.
    QVERIFY(ini.SetDbPwd(u"s3cret'\""_s));
    // The stored form must not hold the plain password, yet reading it back below gives the exact
    // text.
    QVERIFY(!ini.DbPwdStored().contains(u"s3cret"_s));

    MainFrameState frame(m_app->folder(), m_app->log());
    frame.DataDb().Read();
    QCOMPARE(frame.DataDb().DbType(), 1);
    const DbConnectionSettings s = frame.DataDb().Settings();
    QCOMPARE(s.port, 6000);
    QCOMPARE(s.password, u"s3cret'\""_s);
}

void TestMainFrameState::serverTablesCreatedAtStart()
{
    TempDatabases dbs;
    // The macro provides the settings of a new Postgres database in `server`.
    CORVANE_FRESH_POSTGRES(dbs, server);

    MainFrameState frame(m_app->folder(), m_app->log());
    frame.DataDb().Set(1, server.host + u':' + QString::number(server.port), server.database, server.user,
                      server.password);
    // `CreateTables` runs apart from the caller; waiting for it makes the count of message boxes
    // final.
    frame.DataDb().CreateTables().waitForFinished();
    QCOMPARE(m_boxes->count(), 0);
    DbConnection conn;
    QVERIFY(conn.Open(server, u"test-check", DbKind::None));
    QSqlQuery q;
    // Both count queries must run, so both tables now exist on the server.
    QVERIFY(conn.Prepare(q, u"SELECT count(*) FROM dCurrent"_s) && conn.Run(q) && q.next());
    QVERIFY(conn.Prepare(q, u"SELECT count(*) FROM dHistory"_s) && conn.Run(q) && q.next());

    // A server that cannot be reached is reported under the frame's caption.
    frame.DataDb().Set(1, u"127.0.0.1:1"_s, server.database, server.user, server.password);
    frame.DataDb().CreateTables().waitForFinished();
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().caption, u"CMainFrame::OnCreateTable"_s);
    // With the local file nothing happens at all.
    frame.DataDb().Set(0, QString(), QString(), QString(), QString());
    frame.DataDb().CreateTables().waitForFinished();
    QCOMPARE(m_boxes->count(), 1);
    QVERIFY(!QFile::exists(m_app->filePath(u"Data/Access/dat.db")));
}

CORVANE_TEST(TestMainFrameState)
#include "tst_mainframestate.moc"
