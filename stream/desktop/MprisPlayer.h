/*
 * Declares the D-Bus face of the player as a Qt adaptor: the bus sees the Q_PROPERTY entries, the
 * public slots and the signal, under the interface name in the class info. Their names and types
 * are therefore the MPRIS contract and cannot be changed like ordinary C++ ones, while the getters
 * behind the properties can be renamed freely.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

class MediaControls;

// org.mpris.MediaPlayer2.Player: transport, position, rate and what plays; next and previous are
// the programme's neighbouring episodes in the catalogue.
class MprisPlayer : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPlay)
    Q_PROPERTY(bool CanSeek READ canPlay)
    Q_PROPERTY(bool CanControl READ yes)

public:
    explicit MprisPlayer(MediaControls* controls);

    QString playbackStatus() const;
    double rate() const;
    void setRate(double rate);
    // The range told to clients; setRate hands its value on without applying these bounds itself.
    double minimumRate() const { return 0.5; }
    double maximumRate() const { return 2.0; }
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool yes() const { return true; }
    // One answer serves CanPlay, CanPause and CanSeek, so all three change together.
    bool canPlay() const;

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    void OpenUri(const QString& uri);

signals:
    void Seeked(qlonglong position);

private:
    // Also the QObject parent, which deletes this adaptor; it is not owned here.
    MediaControls* m_controls;
};
