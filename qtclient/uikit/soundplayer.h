// SoundPlayer: plays an event's sound file. The system player uses Qt
// Multimedia where an audio output exists and does nothing where none does;
// tests give a player that records what it was asked to play.
#pragma once

#include <QString>

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void Play(const QString& path) = 0;
};

class SystemSoundPlayer : public SoundPlayer {
public:
    void Play(const QString& path) override;

private:
    // Looked up at the first sound, then kept.
    int m_hasOutput = -1;
};
