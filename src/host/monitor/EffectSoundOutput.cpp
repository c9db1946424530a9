/*
 * Wraps one QSoundEffect that loops without end once played, so a sound lasts until Stop. Each
 * method forwards to that effect, and the exported C factory hands out a new instance under a
 * fixed symbol name.
 */
#include "host/monitor/EffectSoundOutput.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>

EffectSoundOutput::EffectSoundOutput()
    : m_effect(new QSoundEffect)
{
    m_effect->setLoopCount(QSoundEffect::Infinite);
    // The effect is the connection's context, so the handler goes with it; onError runs only when
    // it is set and the status turns to Error.
    QObject::connect(m_effect, &QSoundEffect::statusChanged, m_effect, [this] {
        if (m_effect->status() == QSoundEffect::Error && onError)
            onError();
    });
}

EffectSoundOutput::~EffectSoundOutput()
{
    delete m_effect;
}

bool EffectSoundOutput::HasAudioOutput() const
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

void EffectSoundOutput::SetSource(const QUrl& source)
{
    m_effect->setSource(source);
}

QUrl EffectSoundOutput::Source() const
{
    return m_effect->source();
}

void EffectSoundOutput::Play()
{
    m_effect->play();
}

void EffectSoundOutput::Stop()
{
    m_effect->stop();
}

bool EffectSoundOutput::IsPlaying() const
{
    return m_effect->isPlaying();
}

extern "C" Q_DECL_EXPORT SoundOutput* corvane_create_sound_output();

extern "C" Q_DECL_EXPORT SoundOutput* corvane_create_sound_output()
{
    return new EffectSoundOutput;
}
