#pragma once

#include <QObject>
#include <QStringList>

class Bridge;
class Torrent;
struct Paths;

// A newer version the data server offers: its image fetched as a torrent, the user told when it
// is complete, and the image handed to the platform when the user accepts.
class Upgrade : public QObject
{
    Q_OBJECT

public:
    Upgrade(const QString& version, Torrent& torrent, const Bridge& bridge, const Paths& paths,
            QObject* parent = nullptr);

    // A script's "U|version|platform|hash" line.
    void offer(const QStringList& f);
    // The user accepted: the image is opened and the program quits.
    void install();

    // The version being fetched; empty while none is.
    QString m_version;

signals:
    void quitRequested();

private:
    void arrived();

    const QString m_running;
    Torrent& m_torrent;
    const Bridge& m_bridge;
    const Paths& m_paths;
};
