#pragma once

#include "backend/BannerFetcher.h"
#include "backend/CatalogueLoader.h"
#include "backend/ProgramFiles.h"
#include "bridge/CatalogueView.h"

#include <QByteArrayList>
#include <QDate>
#include <QJsonArray>
#include <QObject>
#include <QTimer>

#include <functional>

class Bridge;
class Torrent;
struct Paths;

// The catalogue in hand: fetched as a torrent, decoded off the window's thread, saved as one
// file per programme with its banner, and read by the services and the browse page.
class CatalogueStore : public QObject, public CatalogueView
{
    Q_OBJECT

public:
    CatalogueStore(Torrent& torrent, const Bridge& bridge, const Paths& paths, QObject* parent = nullptr);

    // The programme's record as saved from the newest catalogue; waits for a catalogue still
    // being written, so a programme picked right after the list appears is found.
    QJsonObject program(const QString& id) override;
    const QJsonArray& programmes() const override { return m_programs; }
    bool isPublished(const QString& hash, const QString& id = QString()) const override;

    // The browse page's rows in parts: those made with the catalogue's decode while it is the
    // one in hand (and the day the same), else made now.
    QByteArrayList rows();

    // Fetches the catalogue torrent of this hash, or decodes it at once when it is complete;
    // ends in decoded(), missing() or timedOut().
    void fetch(const QString& hash);
    // The torrent of the catalogue in hand (empty while none is asked for).
    QString currentHash() const;
    // Forgetting the hash lets the next script's "P" line load it again.
    void forgetHash();
    // The saved catalogue, when none is in hand and there is one with programmes, decoded off
    // the window's thread; then runs once that is done (at once when there is no saved file).
    void loadSaved(const std::function<void()>& then);
    // One file per programme and the banners not yet here.
    void saveFiles();
    void fetchMissingBanners();

    // The catalogue torrent is complete: its file is decoded (public for tests that place it).
    void arrived();
    bool decoding() const { return m_loader.busy() || m_savedLoader.busy(); }
    BannerFetcher& banners() { return m_banners; }
    ProgramFiles& programFiles() { return m_programFiles; }

    // Stands in for a downloaded catalogue: tests and benchmarks set it directly.
    QJsonArray m_programs;

signals:
    // A fetched catalogue decoded: when ok it is the one in hand now.
    void decoded(bool ok);
    // The catalogue torrent completed without the file in it.
    void missing();
    // The catalogue torrent did not complete within the deployment's bound.
    void timedOut();

private:
    void gotCatalogue(bool ok, const QJsonArray& programmes, const QByteArrayList& rows, const QDate& day);

    Torrent& m_torrent;
    const Bridge& m_bridge;
    const Paths& m_paths;
    BannerFetcher m_banners;
    ProgramFiles m_programFiles;
    // Decodes a downloaded catalogue off the window's thread.
    CatalogueLoader m_loader;
    // Decodes the saved copy when there is nothing else to show; what waits for it.
    CatalogueLoader m_savedLoader;
    QList<std::function<void()>> m_afterSaved;
    // Bounds how long an unfinished catalogue torrent may hold the command queue.
    QTimer m_timer;
    // The rows made with the last decoded catalogue, that catalogue and the day they were made.
    QByteArrayList m_rows;
    QJsonArray m_rowsOf;
    QDate m_rowsDay;
};
