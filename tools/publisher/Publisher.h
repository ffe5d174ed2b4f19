#pragma once

#include "DhtNode.h"
#include "HttpServer.h"
#include "Seeder.h"

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

// A self-hosted data server for ZEBO: turns a catalogue description and its episode media into
// torrents and the masked catalogue file, seeds them all on loopback and answers the script
// request ("/c") and the banner requests over HTTP.
//
// Content folder: catalogue.json (an array of programmes as ZEBO shows them, plus "media":
// date key -> episode file relative to the folder, "web": the same for episodes that are found
// only through the web search, and "bannerFile": image relative to the folder), the media and
// banner files, and "published/" where p.data is written.
//
// It also answers "/search?q=" with a results page in the markup of a web search engine
// (redirect links "/url?q=" inside class r anchors) and "/page/N" with result pages that carry
// the magnet links of the "web" episodes.
//
// Clients find the seeder as they would on the internet: through a DHT node of its own on
// loopback, to which every torrent is announced, or through "/announce", a tracker.
class Publisher : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString contentDir;
        QString host = QStringLiteral("127.0.0.1"); // address the HTTP server and the seeder use
        quint16 port = 8080;
        int uploadRate = 0;          // bytes per second for every torrent, 0 for none
        QList<QPair<QString, int>> peers; // host and listen port of ZEBO instances to seed to
        quint8 mask = 0x5a;          // catalogue mask shared with the program
        int pieceSize = 1024 * 1024; // episode torrents
        QString message;             // optional "M" line
        QString upgrade;             // optional version of an upgrade image to announce and seed
        int bannerDelayMs = 0;       // banners are answered this late (a slow image host)
        int dhtPort = 0;             // UDP port of the DHT node; 0 for a free one, -1 for none
    };

    explicit Publisher(const Options& options, QObject* parent = nullptr);

    // Builds and seeds everything, then listens. False with error() when it could not.
    bool start();
    QString error() const { return m_error; }

    QString base() const;
    // "HOST:PORT" of the DHT node, for a client's bootstrap routers; empty without one.
    QString dhtRouter() const;
    // Every seeded torrent has reached the DHT node (always true without one).
    bool dhtReady() const;
    QString programHash() const { return m_programHash; }
    QJsonArray catalogue() const { return m_catalogue; }
    Seeder& seeder() { return m_seeder; }
    HttpServer& http() { return m_http; }
    // The script served at "/c".
    QString script() const;

    // The masked, compressed form of a catalogue, as the program reads it.
    static QByteArray encode(const QJsonArray& catalogue, quint8 mask);

signals:
    void dhtReadyChanged();

private:
    HttpServer::Response serve(const QString& target);
    void announceMissing();

    Options m_options;
    std::unique_ptr<DhtNode> m_dht; // before the seeder, which bootstraps from it
    Seeder m_seeder;
    QStringList m_seeded;
    QTimer m_announceTimer;
    HttpServer m_http;
    QJsonArray m_catalogue;
    QString m_programHash;
    QString m_upgradeHash;
    QString m_error;
    QHash<QString, QString> m_banners; // programme id -> banner file
    struct WebEpisode
    {
        QString titleKey; // title in upper case without spaces
        QString date;     // six digits, as a search asks for it
        QString episode;
        QString hash;
        QString fileName;
        QString release;  // the link text of its search result: the release name
    };
    QList<WebEpisode> m_web;
};
