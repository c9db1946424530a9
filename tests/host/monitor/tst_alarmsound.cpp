#include "TempAppDir.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "host/monitor/QtSoundService.h"
#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/monitor/MonitorIds.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

#include <link.h>

using namespace Qt::StringLiterals;

namespace {

// A wave file's bytes: the format chunk with these fields, then (unless told
// otherwise) a data chunk of 64 bytes.
QByteArray Wave(quint16 tag, quint16 channels, quint32 rate, quint16 bits, bool data = true)
{
    QByteArray fmt(16, '\0');
    qToLittleEndian<quint16>(tag, fmt.data());
    qToLittleEndian<quint16>(channels, fmt.data() + 2);
    qToLittleEndian<quint32>(rate, fmt.data() + 4);
    qToLittleEndian<quint32>(rate * channels * bits / 8, fmt.data() + 8);
    qToLittleEndian<quint16>(quint16(channels * bits / 8), fmt.data() + 12);
    qToLittleEndian<quint16>(bits, fmt.data() + 14);
    QByteArray body = "WAVE";
    // A chunk the reader must step over, of odd size (padded).
    body += QByteArray("LIST\x03\0\0\0abc\0", 12);
    body += QByteArray("fmt \x10\0\0\0", 8) + fmt;
    if (data)
        body += QByteArray("data\x40\0\0\0", 8) + QByteArray(64, '\x10');
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(quint32(body.size()), size.data());
    return "RIFF" + size + body;
}

int Count(const QString& text, const QString& part)
{
    return int(text.count(part));
}

// Whether a shared object whose file name starts with `name` is in the process.
bool InProcess(const char* name)
{
    struct Probe
    {
        const char* name;
        bool found;
    } probe{name, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* p = static_cast<Probe*>(data);
            const QString path = QString::fromLocal8Bit(info->dlpi_name);
            if (path.section(u'/', -1).startsWith(QLatin1StringView(p->name)))
                p->found = true;
            return 0;
        },
        &probe);
    return probe.found;
}

} // namespace

// The alarm sound: which files it takes for playable, the sound that a new
// program folder gets, and what it says when nothing can sound.
class TestAlarmSound : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void playableWaves_data();
    void playableWaves();
    void newFolderHasTheDefaultSound();
    void noAudioOutputIsLoggedOncePerRun();
    void audioLibrariesLoadAtTheFirstSound();
    void missingSoundModuleIsNoOutput();

private:
    std::unique_ptr<TempAppDir> m_app;
};

void TestAlarmSound::init()
{
    Session::Set(Session::WithLanguage(1));
    m_app = std::make_unique<TempAppDir>();
    QVERIFY(m_app->isValid());
}

void TestAlarmSound::cleanup()
{
    m_app.reset();
}

void TestAlarmSound::playableWaves_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("playable");
    QTest::newRow("16-bit mono PCM") << Wave(1, 1, 22050, 16) << true;
    QTest::newRow("8-bit stereo PCM") << Wave(1, 2, 8000, 8) << true;
    QTest::newRow("32-bit float") << Wave(3, 1, 48000, 32) << true;
    QTest::newRow("ADPCM") << Wave(2, 1, 22050, 4) << false;
    QTest::newRow("12-bit PCM") << Wave(1, 1, 22050, 12) << false;
    QTest::newRow("no channels") << Wave(1, 0, 22050, 16) << false;
    QTest::newRow("no data") << Wave(1, 1, 22050, 16, false) << false;
    QTest::newRow("header only") << QByteArray("RIFF\x04\0\0\0WAVE", 12) << false;
    QTest::newRow("not a wave") << QByteArray("ID3\x03 some mp3 bytes") << false;
}

void TestAlarmSound::playableWaves()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, playable);
    const QString path = m_app->filePath(u"sound.wav");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QCOMPARE(QtSoundService::IsPlayableWave(path), playable);
}

void TestAlarmSound::newFolderHasTheDefaultSound()
{
    // The path every new station's alarm settings name.
    const QString path = m_app->filePath(u"Tools/WarnSound.wav");
    QVERIFY(QFile::exists(path));
    QVERIFY(QtSoundService::IsPlayableWave(path));
    QVERIFY(QtSoundService::IsPlayableWave(u":/corvane/sounds/alarm.wav"_s));
    QVERIFY(!QtSoundService::IsPlayableWave(m_app->filePath(u"Tools/none.wav")));
}

void TestAlarmSound::noAudioOutputIsLoggedOncePerRun()
{
    QtSoundService sound(m_app->log());
    sound.hasAudioOutput = [] { return false; };
    QVERIFY(!sound.HasAudioOutput());
    const QString wave = m_app->filePath(u"Tools/WarnSound.wav");
    QVERIFY(!sound.PlayLooped(wave));
    sound.PlayBuiltInLooped();
    QVERIFY(!sound.PlayLooped(wave));
    QVERIFY(!sound.IsPlaying());
    QFile log(m_app->log().Path());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString line = LoadResString(MonitorIds::kStrAlarmSoundLog).replace(u"%s"_s, LoadResString(MonitorIds::kStrNoAudioOutput));
    QCOMPARE(Count(QString::fromUtf8(log.readAll()), line), 1);
}

void TestAlarmSound::audioLibrariesLoadAtTheFirstSound()
{
    // Linked by nothing the program loads at its start.
    QVERIFY(!InProcess("libQt6Multimedia"));
    QtSoundService sound(m_app->log());
    sound.StopAll();
    QVERIFY(sound.Source().isEmpty());
    QVERIFY(!sound.ModuleLoaded());
    QVERIFY(!InProcess("libQt6Multimedia"));
    // The first look for an output loads them; whether this machine has one
    // does not matter here.
    sound.HasAudioOutput();
    QVERIFY(sound.ModuleLoaded());
    QVERIFY(InProcess("libQt6Multimedia"));
}

void TestAlarmSound::missingSoundModuleIsNoOutput()
{
    QtSoundService sound(m_app->log(), nullptr, m_app->filePath(u"libnone.so"));
    QVERIFY(!sound.HasAudioOutput());
    QVERIFY(!sound.PlayLooped(m_app->filePath(u"Tools/WarnSound.wav")));
    sound.PlayBuiltInLooped();
    QVERIFY(!sound.IsPlaying());
    QVERIFY(!sound.ModuleLoaded());
    QFile log(m_app->log().Path());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // One line, naming the module that is not there.
    QCOMPARE(Count(text, LoadResString(MonitorIds::kStrAlarmSoundLog).section(u"%s"_s, 0, 0)), 1);
    QVERIFY(text.contains(u"libnone.so"_s));
}

CORVANE_TEST(TestAlarmSound)
#include "tst_alarmsound.moc"
