#pragma once

#include "net/Http.h"
#include "search/Search.h"
#include "storage/ListFile.h"
#include "stream/Torrent.h"

#include <QDateTime>
#include <QJsonArray>
#include <QStringList>
#include <QTimer>
#include <QVariant>

class QQmlApplicationEngine;

// The hub of the program: receiver of every command line, bridge to the interface by object
// name, and owner of the services. Exactly one exists; services reach it through m_inst (B()).
class BackEnd : public Http
{
    Q_OBJECT

public:
    static constexpr const char* kVersion = "0.94";

    explicit BackEnd(QQmlApplicationEngine* engine);
    ~BackEnd() override;

    // Interface bridge: object names are looked up from the engine's roots on every call.
    QObject* find(QString name);
    QVariant getProperty(QString name, QString property);
    bool setProperty(QString name, QString property, QVariant value);
    void callMethod(QString name, QString method);
    void callMethod(QString name, QString method, QVariant a);
    void callMethod(QString name, QString method, QVariant a, QVariant b);
    void callMethod(QString name, QString method, QVariant a, QVariant b, QVariant c);

    void prependCommands(QStringList lines);

    static BackEnd* m_inst;
    static QString m_pathData;

    QQmlApplicationEngine* m_engine = nullptr;
    QStringList m_commands;
    QJsonArray m_programs;
    QString m_pathProgram;
    QString m_pathBanner;
    QString m_pathCache;
    QString m_pathSearch;
    QString m_pathGoogle;
    QString m_pathResume;
    QString m_pathHistory;
    QString m_pathDownload;
    Torrent m_torrent;
    Search m_search;
    ListFile m_playLog;
    int m_cacheSize = 0; // cache size limit in GB
    QString m_commandKind;
    QDateTime m_lastCommandTime;
    QString m_upgradeVersion;

public slots:
    void command(QString line);
    void next();
    void gotProgram();
    void gotUpgrade();
    void removeWait();

private:
    void run();
    // Runs one line; true when the line is deferred and stays at the head.
    bool execute(const QString& line);
    void setCacheLocation(const QString& folder);

    bool m_running = false;
    bool m_pending = false;
};
