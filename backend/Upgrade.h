#pragma once

#include "backend/Platform.h"

#include <QObject>
#include <QStringList>

class Bridge;
class CommandSink;
class Torrent;
struct Paths;

// A newer version the data server offers. Where the program installs its own image, the image is
// fetched as a torrent, the user told when it is complete, and the image handed to the platform
// when the user accepts; where the package comes from elsewhere, the user is told of the version
// once a run and nothing is fetched.
class Upgrade : public QObject
{
    Q_OBJECT

public:
    Upgrade(const QString& version, Torrent& torrent, const Bridge& bridge, CommandSink& sink, const Paths& paths,
            QObject* parent = nullptr);

    // A script's "U|version|platform|hash" line.
    void offer(const QStringList& f);
    // The user accepted: the image is opened and the program quits.
    void install();

    // The version being fetched; empty while none is.
    QString m_version;
    // This platform's way; the tests take the other one too.
    Platform::UpgradeDelivery m_delivery = Platform::upgradeDelivery();

signals:
    void quitRequested();

private:
    void arrived();
    void tell(const QString& version);

    const QString m_running;
    Torrent& m_torrent;
    const Bridge& m_bridge;
    CommandSink& m_sink;
    const Paths& m_paths;
    // The newest version the user was told of in this run.
    QString m_told;
};
