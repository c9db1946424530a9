#pragma once

#include "core/monitor/AlarmOutputs.h"

#include <QObject>
#include <QUrl>

class QSoundEffect;

// The alarm sound on Qt Multimedia: one looping effect for the whole program,
// so a newer alarm replaces the sound that plays. A file that turns out not to
// play gives way to the program's own sound. The effect is made at the first
// sound: the audio back end takes long to load and most runs never alarm.
// GUI thread.
class QtSoundService : public QObject, public SoundService
{
    Q_OBJECT

public:
    static const QUrl& BuiltInSound();

    explicit QtSoundService(QObject* parent = nullptr);
    ~QtSoundService() override;

    // False at once for a file that is missing or no RIFF/WAVE file.
    bool PlayLooped(const QString& path) override;
    void PlayBuiltInLooped() override;
    void StopAll() override;

    QUrl Source() const;
    bool IsPlaying() const;

private:
    void Play(const QUrl& source);
    QSoundEffect* Effect();

    QSoundEffect* m_effect = nullptr;
};
