#pragma once

#include <QUrl>

#include <functional>

// One looping sound effect on the machine's audio output. It lives in a module
// of its own (libcorvane_sound.so beside the program), which alone links Qt
// Multimedia and the audio back end: loading those would slow every start,
// and most runs never sound an alarm. The module exports one C
// function, kCreateSymbol, that makes an output. GUI thread.
class SoundOutput
{
public:
    using Create = SoundOutput* (*)();
    static constexpr const char* kCreateSymbol = "corvane_create_sound_output";

    virtual ~SoundOutput() = default;

    // Whether the machine has an audio output at all.
    virtual bool HasAudioOutput() const = 0;
    virtual void SetSource(const QUrl& source) = 0;
    virtual QUrl Source() const = 0;
    // Plays the source from its start, looping until Stop.
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;

    // Called when the source set last turns out not to play.
    std::function<void()> onError;
};
