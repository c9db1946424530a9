#include "host/monitor/QtSoundService.h"

#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/monitor/MonitorIds.h"

#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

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
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    bool format = false;
    // Chunks follow one another, each padded to an even size.
    for (;;) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            return false;
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        if (chunk.startsWith("fmt ")) {
            const QByteArray fmt = file.read(qMin<qint64>(size, 64));
            if (fmt.size() < 16)
                return false;
            const auto u16 = [&fmt](int at) { return qFromLittleEndian<quint16>(fmt.constData() + at); };
            quint16 tag = u16(0);
            const quint16 channels = u16(2);
            const quint32 rate = qFromLittleEndian<quint32>(fmt.constData() + 4);
            const quint16 bits = u16(14);
            if (tag == kFormatExtensible && fmt.size() >= 26)
                tag = u16(24);
            const bool pcm = tag == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool floats = tag == kFormatFloat && bits == 32;
            if (!(pcm || floats) || channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
                return false;
            format = true;
            if (!file.seek(file.pos() - fmt.size() + size + (size & 1)))
                return false;
        } else if (chunk.startsWith("data")) {
            return format && size > 0;
        } else if (!file.seek(file.pos() + size + (size & 1))) {
            return false;
        }
    }
}

QtSoundService::QtSoundService(QObject* parent)
    : QObject(parent)
{
    hasAudioOutput = [] { return !QMediaDevices::audioOutputs().isEmpty(); };
}

QSoundEffect* QtSoundService::Effect()
{
    if (m_effect)
        return m_effect;
    m_effect = new QSoundEffect(this);
    m_effect->setLoopCount(QSoundEffect::Infinite);
    connect(m_effect, &QSoundEffect::statusChanged, this, [this] {
        if (m_effect->status() != QSoundEffect::Error)
            return;
        if (m_effect->source() != BuiltInSound())
            PlayBuiltInLooped();
        else
            ReportUnplayable(m_effect->source().toString());
    });
    return m_effect;
}

QtSoundService::~QtSoundService() = default;

bool QtSoundService::HasAudioOutput() const
{
    return !hasAudioOutput || hasAudioOutput();
}

void QtSoundService::ReportUnplayable(const QString& why)
{
    if (m_reported)
        return;
    m_reported = true;
    CLogFile::WriteLog(LoadResString(MonitorIds::kStrAlarmSoundLog).replace(u"%s"_s, why));
}

bool QtSoundService::PlayLooped(const QString& path)
{
    if (!HasAudioOutput()) {
        ReportUnplayable(LoadResString(MonitorIds::kStrNoAudioOutput));
        return false;
    }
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
    QSoundEffect* effect = Effect();
    // An alarm that lasts asks again at every record: the loop goes on.
    if (effect->source() == source && effect->isPlaying())
        return;
    effect->stop();
    if (effect->source() != source)
        effect->setSource(source);
    effect->play();
}

void QtSoundService::StopAll()
{
    if (m_effect)
        m_effect->stop();
}

QUrl QtSoundService::Source() const
{
    return m_effect ? m_effect->source() : QUrl();
}

bool QtSoundService::IsPlaying() const
{
    return m_effect && m_effect->isPlaying();
}
