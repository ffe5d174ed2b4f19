/*
 * Answers the D-Bus player interface by passing each call and property read straight to
 * MediaControls; no playback state is kept here and no argument is checked. One signal travels the
 * other way, from MediaControls out to the bus.
 */
#include "stream/desktop/MprisPlayer.h"

#include "stream/desktop/MediaControls.h"

MprisPlayer::MprisPlayer(MediaControls* controls)
    : QDBusAbstractAdaptor(controls)
    , m_controls(controls)
{
    // Relayed by hand because the bus sees the adaptor's own signals, under the interface name in
    // its class info. The position passes unchanged, in microseconds.
    connect(controls, &MediaControls::seeked, this, [this](qint64 us) { emit Seeked(us); });
}

QString MprisPlayer::playbackStatus() const
{
    return m_controls->playbackStatus();
}

QVariantMap MprisPlayer::metadata() const
{
    return m_controls->metadata();
}

double MprisPlayer::rate() const
{
    return m_controls->rate();
}

void MprisPlayer::setRate(double rate)
{
    m_controls->setRate(rate);
}

double MprisPlayer::volume() const
{
    return m_controls->volume();
}

void MprisPlayer::setVolume(double volume)
{
    m_controls->setVolume(volume);
}

qlonglong MprisPlayer::position() const
{
    return m_controls->positionUs();
}

bool MprisPlayer::canGoNext() const
{
    // The same step that Next gives to goEpisode, as -1 is for Previous: a flag and its button
    // must keep the same sign.
    return m_controls->canGo(1);
}

bool MprisPlayer::canGoPrevious() const
{
    return m_controls->canGo(-1);
}

void MprisPlayer::Next()
{
    m_controls->goEpisode(1);
}

void MprisPlayer::Previous()
{
    m_controls->goEpisode(-1);
}

bool MprisPlayer::canPlay() const
{
    return m_controls->hasMedia();
}

void MprisPlayer::Pause()
{
    m_controls->pause();
}

void MprisPlayer::PlayPause()
{
    m_controls->playPause();
}

void MprisPlayer::Stop()
{
    m_controls->stop();
}

void MprisPlayer::Play()
{
    m_controls->play();
}

void MprisPlayer::Seek(qlonglong offset)
{
    m_controls->seekBy(offset);
}

void MprisPlayer::SetPosition(const QDBusObjectPath& trackId, qlonglong position)
{
    // The D-Bus path type stops here: MediaControls gets the track id as plain text.
    m_controls->setPosition(trackId.path(), position);
}

void MprisPlayer::OpenUri(const QString& uri)
{
    m_controls->openUri(uri);
}
