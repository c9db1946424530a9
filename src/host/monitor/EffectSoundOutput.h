#pragma once

#include "host/monitor/SoundOutput.h"

class QSoundEffect;

// The sound output on Qt Multimedia's sound effect; built into the sound
// module only. GUI thread.
class EffectSoundOutput : public SoundOutput
{
public:
    EffectSoundOutput();
    ~EffectSoundOutput() override;

    bool HasAudioOutput() const override;
    void SetSource(const QUrl& source) override;
    QUrl Source() const override;
    void Play() override;
    void Stop() override;
    bool IsPlaying() const override;

private:
    QSoundEffect* m_effect;
};
