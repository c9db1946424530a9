#include "host/monitor/QtSoundService.h"

#include <QFile>
#include <QSoundEffect>

using namespace Qt::StringLiterals;

const QUrl& QtSoundService::BuiltInSound()
{
    static const QUrl url(u"qrc:/corvane/sounds/alarm.wav"_s);
    return url;
}

QtSoundService::QtSoundService(QObject* parent)
    : QObject(parent)
{
}

QSoundEffect* QtSoundService::Effect()
{
    if (m_effect)
        return m_effect;
    m_effect = new QSoundEffect(this);
    m_effect->setLoopCount(QSoundEffect::Infinite);
    connect(m_effect, &QSoundEffect::statusChanged, this, [this] {
        if (m_effect->status() == QSoundEffect::Error && m_effect->source() != BuiltInSound())
            PlayBuiltInLooped();
    });
    return m_effect;
}

QtSoundService::~QtSoundService() = default;

bool QtSoundService::PlayLooped(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    Play(QUrl::fromLocalFile(path));
    return true;
}

void QtSoundService::PlayBuiltInLooped()
{
    Play(BuiltInSound());
}

void QtSoundService::Play(const QUrl& source)
{
    QSoundEffect* effect = Effect();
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
