#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

class Bridge;
class CatalogueView;
class CommandSink;
class NowPlaying;
struct Paths;

// The desktop's media controls and media keys: an MPRIS 2 player on the session bus
// (org.mpris.MediaPlayer2.zebo) that drives the player bar as its buttons do and reports what
// plays. Without a session bus, or with the name taken, it is quietly absent.
class MediaControls : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kService = "org.mpris.MediaPlayer2.zebo";
    static constexpr const char* kPath = "/org/mpris/MediaPlayer2";

    MediaControls(const Bridge& bridge, CommandSink& sink, const Paths& paths, CatalogueView& catalogue);
    ~MediaControls() override;

    bool isRegistered() const { return m_registered; }

    // What the adaptors read.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qint64 positionUs() const;
    double volume() const;
    double rate() const;
    bool fullScreen() const;
    bool hasMedia() const;
    // Whether the catalogue has an episode of the programme after (1) or before (-1) this one.
    bool canGo(int step) const;

    // What the adaptors ask for.
    void playPause();
    void play();
    void pause();
    void stop();
    void seekBy(qint64 offsetUs);
    void setPosition(const QString& trackId, qint64 positionUs);
    void openUri(const QString& uri);
    void setVolume(double volume);
    void setRate(double rate);
    void setFullScreen(bool on);
    // The next (1) or previous (-1) episode, watched as with 바로보기.
    void goEpisode(int step);
    void raise();
    void quit();

    // The object path naming the playing file, as Metadata and SetPosition use it.
    QString trackId() const;

signals:
    void seeked(qint64 positionUs);

private slots:
    void statusChanged();
    void trackChanged();
    void seekFinished();
    void volumeChanged();
    void rateChanged();
    void fullScreenChanged();
    void neighboursChanged();
    void lengthMaybeKnown();
    void sendMetadata();

private:
    NowPlaying* nowPlaying() const;
    // Whether the player knows the length of the file the episode plays.
    bool lengthKnown() const;
    QObject* player() const;
    QObject* video() const;
    // Watches the player items for changes the desktop is told of; they exist once the scene
    // is loaded, so this runs again until they are found.
    void attach();
    // One PropertiesChanged with those of the properties whose values differ from the last
    // ones sent: the player reports one change through several of its own signals.
    void notify(const char* interface, const QStringList& properties);
    QVariant value(const QString& property) const;
    void seekTo(qint64 ms);

    const Bridge& m_bridge;
    CommandSink& m_sink;
    const Paths& m_paths;
    CatalogueView& m_catalogue;
    bool m_registered = false;
    int m_attempts = 0;
    QPointer<QObject> m_player;
    QPointer<QObject> m_video;
    QPointer<NowPlaying> m_nowPlaying;
    QTimer m_metadataTimer;
    QVariantMap m_sent;
};
