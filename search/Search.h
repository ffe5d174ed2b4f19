#pragma once

#include "net/Http.h"
#include "storage/ListFile.h"

class Bridge;
class CatalogueView;
class CommandSink;
class Playback;
struct Paths;

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Finds the torrent of an episode: a handed-over hash, the play log and the catalogue first, then
// a result list cached for ten minutes, then a web search whose result pages are scraped for a
// magnet link. It drives the busy overlay while it runs and hands what it found to the playback
// (or, in remote sender mode, to the paired instance).
class Search : public Http
{
    Q_OBJECT

public:
    Search(const Bridge& bridge, CommandSink& sink, const Paths& paths, CatalogueView& catalogue,
           const ListFile& playLog, Playback& playback);

    void start(QString id, QString episode, QString date, bool autoPlay, QString hash);
    void setPage(int index) { m_page = index; }
    void getPage();
    void showStatus(QString status);
    void showResults();
    void search();

    // The episode tag ("E05", "E410") and the number a combined episode ("23-24") stands for.
    static QString addE(QString episode);
    static QString filterCombined(QString episode);
    // The web search request for the current search, without the base address.
    QString query() const;
    // The first magnet link of a result page as its page gives it (entities decoded), empty
    // when there is none.
    static QString firstMagnet(const QString& page);
    // "YYYY.MM.DD" as the catalogue keys its dates, from the six digits of m_date.
    QString dateKey() const;
    // Title and file list of the episode's date, for every catalogue entry of the programme.
    QList<QPair<QString, QJsonArray>> catalogueFiles() const;

    QJsonObject m_program;
    QString m_hash;
    // The trackers of the magnet link the hash came from.
    QStringList m_trackers;
    QString m_id;
    QString m_title;
    QString m_episode;
    QString m_date;
    QStringList m_skipHosts;
    ListFile m_results;
    int m_page = -1;
    bool m_auto = false;
    // "searching", "results" or "noresults"; "found" once the playback has the torrent.
    QString m_status;

public slots:
    void gotSearchResults();
    void gotPage();

private:
    void walkOne();
    void command(const QString& line);
    const Bridge& m_bridge;
    CommandSink& m_sink;
    const Paths& m_paths;
    CatalogueView& m_catalogue;
    const ListFile& m_playLog;
    Playback& m_playback;
    bool m_walking = false;
    bool m_walkOn = false;
};
