#include "qtclient/uikit/soundplayer.h"

#include <QAudioDeviceInfo>
#include <QSound>

void SystemSoundPlayer::Play(const QString& path)
{
    if (path.isEmpty())
        return;
    // Machines without an audio output (servers, test runs) play nothing,
    // without a warning at every event.
    if (m_hasOutput < 0)
        m_hasOutput = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty() ? 0 : 1;
    if (m_hasOutput == 0)
        return;
    QSound::play(path);
}
