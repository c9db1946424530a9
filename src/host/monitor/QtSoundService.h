#pragma once

#include "core/monitor/AlarmOutputs.h"

#include <QObject>
#include <QUrl>

#include <functional>

class QSoundEffect;

// The alarm sound on Qt Multimedia: one looping effect for the whole program,
// so a newer alarm replaces the sound that plays (the same sound playing on is
// left alone). A file that turns out not to play gives way to the program's
// own sound. When no sound can be played at all (no audio output, or even the
// program's own sound fails), the log says so once per run. The effect is made
// at the first sound: the audio back end takes long to load and most runs
// never alarm. GUI thread.
class QtSoundService : public QObject, public SoundService
{
    Q_OBJECT

public:
    static const QUrl& BuiltInSound();

    // A RIFF/WAVE file of PCM or float samples that the effect can decode.
    static bool IsPlayableWave(const QString& path);

    explicit QtSoundService(QObject* parent = nullptr);
    ~QtSoundService() override;

    // False at once for a file that is missing or no playable wave file, and
    // when there is no audio output.
    bool PlayLooped(const QString& path) override;
    void PlayBuiltInLooped() override;
    void StopAll() override;
    bool HasAudioOutput() const override;

    // Whether the machine has an audio output; tests replace it.
    std::function<bool()> hasAudioOutput;

    QUrl Source() const;
    bool IsPlaying() const;

private:
    void Play(const QUrl& source);
    QSoundEffect* Effect();
    // The log line, once per run.
    void ReportUnplayable(const QString& why);

    QSoundEffect* m_effect = nullptr;
    bool m_reported = false;
};
