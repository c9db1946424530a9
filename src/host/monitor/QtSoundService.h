#pragma once

#include "core/monitor/AlarmOutputs.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class CLogFile;
class QLibrary;
class SoundOutput;

// The alarm sound: one looping effect for the whole program, so a newer alarm
// replaces the sound that plays (the same sound playing on is left alone). A
// file that turns out not to play gives way to the program's own sound. When
// no sound can be played at all (no audio output, no sound module, or even the
// program's own sound fails), the log says so once per run. The sound module
// (SoundOutput) is loaded when a sound is first asked for or the audio output
// first looked for: its libraries take long to load and most runs never alarm.
// GUI thread.
class QtSoundService : public QObject, public SoundService
{
    Q_OBJECT

public:
    static const QUrl& BuiltInSound();

    // A RIFF/WAVE file of PCM or float samples that the effect can decode.
    static bool IsPlayableWave(const QString& path);

    // module: the sound module's path (ModulePath() in the program).
    // A sound that cannot be played is written to `log`, once.
    explicit QtSoundService(CLogFile& log, QObject* parent = nullptr, QString module = ModulePath());
    ~QtSoundService() override;

    // False at once for a file that is missing or no playable wave file, and
    // when there is no audio output.
    bool PlayLooped(const QString& path) override;
    void PlayBuiltInLooped() override;
    void StopAll() override;
    bool HasAudioOutput() const override;

    // Whether the machine has an audio output (loads the sound module); tests
    // replace it.
    std::function<bool()> hasAudioOutput;

    // The sound module beside the program.
    static QString ModulePath();
    // Whether the sound module is in the process (loaded by this service).
    bool ModuleLoaded() const { return m_output != nullptr; }

    QUrl Source() const;
    bool IsPlaying() const;

private:
    void Play(const QUrl& source);
    // The module's output, loaded on first use; null when it cannot be loaded
    // (said in the log, once).
    SoundOutput* Output();
    void OnUnplayable();
    // The log line, once per run.
    void ReportUnplayable(const QString& why);

    CLogFile& m_log;
    QString m_modulePath;
    std::unique_ptr<QLibrary> m_module;
    std::unique_ptr<SoundOutput> m_output;
    bool m_moduleFailed = false;
    bool m_reported = false;
};
