/*
 * Plays the alarm sound through a SoundOutput loaded lazily from a shared module, checks wave
 * files before handing them over, and falls back to the built-in sound when a file fails at play
 * time. Output() loads the module on first use and remembers a failure. Every play goes through
 * Play, which leaves a sound that is already looping alone. Failures end in a single log line per
 * service, through ReportUnplayable.
 */
#include "host/monitor/QtSoundService.h"

#include "core/common/LogFile.h"
#include "core/common/GuiThread.h"
#include "core/common/ResStrings.h"
#include "core/monitor/MonitorIds.h"

#include "host/monitor/SoundOutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// Format tags of the WAVE fmt chunk: PCM, IEEE float, and the extensible header whose real tag
// lies in its sub-format.
constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatFloat = 3;
constexpr quint16 kFormatExtensible = 0xFFFE;

} // namespace

const QUrl& QtSoundService::BuiltInSound()
{
    static const QUrl url(u"qrc:/corvane/sounds/alarm.wav"_s);
    return url;
}

bool QtSoundService::IsPlayableWave(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    // The 12-byte header is "RIFF", a size, then "WAVE".
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    bool format = false;
    // Chunks follow one another, each padded to an even size.
    for (;;) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            return false;
        // Bytes 4 to 7 of the chunk header hold the body size, little-endian.
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        if (chunk.startsWith("fmt ")) {
            // At most 64 bytes of the fmt body are read; 16 is the least that carries the tag,
            // channels at 2, rate at 4 and bit depth at 14.
            const QByteArray fmt = file.read(qMin<qint64>(size, 64));
            if (fmt.size() < 16)
                return false;
            const auto u16 = [&fmt](int at) { return qFromLittleEndian<quint16>(fmt.constData() + at); };
            quint16 tag = u16(0);
            const quint16 channels = u16(2);
            const quint32 rate = qFromLittleEndian<quint32>(fmt.constData() + 4);
            const quint16 bits = u16(14);
            // An extensible header of at least 26 bytes carries its actual format tag at byte 24.
            if (tag == kFormatExtensible && fmt.size() >= 26)
                tag = u16(24);
            const bool pcm = tag == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool floats = tag == kFormatFloat && bits == 32;
            if (!(pcm || floats) || channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
                return false;
            format = true;
            // Skips to the next chunk from the body's start, whatever was read: with size 65, 64
            // bytes are read and the seek lands 65 + 1 = 66 bytes past the body's start.
            if (!file.seek(file.pos() - fmt.size() + size + (size & 1)))
                return false;
        } else if (chunk.startsWith("data")) {
            // The data chunk ends the scan: the file is playable only after a valid fmt chunk and
            // with a non-empty body.
            return format && size > 0;
        } else if (!file.seek(file.pos() + size + (size & 1))) {
            return false;
        }
    }
}

QString QtSoundService::ModulePath()
{
    return QCoreApplication::applicationDirPath() + u"/libcorvane_sound.so"_s;
}

QtSoundService::QtSoundService(CLogFile& log, QObject* parent, QString module)
    : QObject(parent), m_log(log), m_modulePath(std::move(module))
{
    // The default check loads the module; tests can replace hasAudioOutput.
    hasAudioOutput = [this] {
        const SoundOutput* output = Output();
        return output && output->HasAudioOutput();
    };
}

QtSoundService::~QtSoundService()
{
    // The output's code lives in the module: it goes first; the module stays
    // loaded, as Qt's own plug-ins do, for what the audio back end left running.
    m_output.reset();
}

SoundOutput* QtSoundService::Output()
{
    // Once the module has failed, later calls return null without trying again.
    if (m_output || m_moduleFailed)
        return m_output.get();
    m_module = std::make_unique<QLibrary>(m_modulePath);
    const auto create = reinterpret_cast<SoundOutput::Create>(m_module->resolve(SoundOutput::kCreateSymbol));
    if (!create) {
        m_moduleFailed = true;
        ReportUnplayable(m_module->errorString());
        return nullptr;
    }
    m_output.reset(create());
    // An output error goes to OnUnplayable, which picks between the fallback and the log line.
    m_output->onError = [this] { OnUnplayable(); };
    return m_output.get();
}

void QtSoundService::OnUnplayable()
{
    // A file that failed gives way to the built-in sound; if the built-in sound fails, it is
    // logged and there is no further fallback.
    if (m_output->Source() != BuiltInSound())
        PlayBuiltInLooped();
    else
        ReportUnplayable(m_output->Source().toString());
}

bool QtSoundService::HasAudioOutput() const
{
    // An empty hasAudioOutput counts as having output.
    return !hasAudioOutput || hasAudioOutput();
}

void QtSoundService::ReportUnplayable(const QString& why)
{
    // m_reported makes this once per service, whatever the reason.
    if (m_reported)
        return;
    m_reported = true;
    m_log.WriteLog(LoadResString(MonitorIds::kStrAlarmSoundLog).replace(u"%s"_s, why));
}

bool QtSoundService::PlayLooped(const QString& path)
{
    if (!HasAudioOutput()) {
        ReportUnplayable(LoadResString(MonitorIds::kStrNoAudioOutput));
        return false;
    }
    // A file that fails the check returns false without playing and without a log line.
    if (!IsPlayableWave(path))
        return false;
    Play(QUrl::fromLocalFile(path));
    return true;
}

void QtSoundService::PlayBuiltInLooped()
{
    if (!HasAudioOutput()) {
        ReportUnplayable(LoadResString(MonitorIds::kStrNoAudioOutput));
        return;
    }
    Play(BuiltInSound());
}

void QtSoundService::Play(const QUrl& source)
{
    GuiThread::Assert(Q_FUNC_INFO);
    SoundOutput* output = Output();
    if (!output)
        return;
    // An alarm that lasts asks again at every record: the loop goes on.
    if (output->Source() == source && output->IsPlaying())
        return;
    // The same source while stopped restarts without being set again; a new source replaces the
    // one that plays.
    output->Stop();
    if (output->Source() != source)
        output->SetSource(source);
    output->Play();
}

void QtSoundService::StopAll()
{
    // Before the module is loaded there is nothing to stop, and StopAll does not load it.
    if (m_output)
        m_output->Stop();
}

QUrl QtSoundService::Source() const
{
    return m_output ? m_output->Source() : QUrl();
}

bool QtSoundService::IsPlaying() const
{
    return m_output && m_output->IsPlaying();
}
