#include "backend/BackEnd.h"

#include "backend/Deployment.h"
#include "storage/FileUtil.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QStandardPaths>

BackEnd* BackEnd::m_inst = nullptr;
QString BackEnd::m_pathData;

BackEnd::BackEnd(QQmlApplicationEngine* engine)
    : Http(nullptr)
    , m_engine(engine)
{
    m_inst = this;
    if (!engine)
        return;

    const QList<QObject*> roots = engine->rootObjects();
    if (!roots.isEmpty()) {
        connect(roots.first(), SIGNAL(command(QString)), this, SLOT(command(QString)));
        connect(roots.first(), SIGNAL(removeWait()), this, SLOT(removeWait()));
    }

    QSettings settings;
    setProperty(QStringLiteral("_MAIN_"), QStringLiteral("m_version"), QString::fromLatin1(kVersion));
    settings.setValue(QStringLiteral("version"), QString::fromLatin1(kVersion));
    qDebug() << "version" << settings.value(QStringLiteral("version")).toString();

    m_pathData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    setProperty(QStringLiteral("_MAIN_"), QStringLiteral("m_pathData"), m_pathData);

    m_pathProgram = m_pathData + QStringLiteral("/program");
    m_pathBanner = m_pathProgram + QStringLiteral("/banner");
    m_pathSearch = m_pathData + QStringLiteral("/search");
    m_pathGoogle = m_pathSearch + QStringLiteral("/google");
    m_pathHistory = m_pathData + QStringLiteral("/history");
    m_pathResume = m_pathData + QStringLiteral("/resume");
    m_pathDownload = m_pathData + QStringLiteral("/download");

    removeDir(m_pathGoogle);
    QDir data(m_pathData);
    for (const char* sub : {"program", "program/banner", "search", "search/google", "history",
                            "resume", "download"})
        data.mkpath(QLatin1String(sub));

    m_cacheSize = settings.value(QStringLiteral("cacheSize")).toInt();
    if (m_cacheSize == 0)
        m_cacheSize = 50;

    QString location = settings.value(QStringLiteral("cacheLocation")).toString();
    if (location.isEmpty())
        location = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    command(QStringLiteral("set|cache|location|") + location);

    m_playLog.init(m_pathHistory + QStringLiteral("/play.log"), 1000);
    m_playLog.load();

    m_torrent.initialize();

    for (const char* line : {"keepalive|on", "busy|setTextA|_Initializing_", "busy|setTextB|",
                             "busy|setImage|settings.svg", "busy|start|wait", "get|command|init"})
        command(QLatin1String(line));

    m_lastCommandTime = QDateTime::currentDateTime();
}

BackEnd::~BackEnd()
{
    m_playLog.save();
    if (m_inst == this)
        m_inst = nullptr;
}

// ---- command queue ---------------------------------------------------------------------------

void BackEnd::command(QString line)
{
    if (line.isEmpty())
        return;
    if (line == QLatin1String("next")) {
        if (!m_commands.isEmpty())
            run();
        return;
    }
    m_commands.append(line);
    if (m_commands.size() == 1)
        run();
}

void BackEnd::next()
{
    if (m_commands.isEmpty())
        return;
    m_commands.removeFirst();
    if (!m_commands.isEmpty())
        command(QStringLiteral("next"));
}

void BackEnd::removeWait()
{
    if (!m_commands.isEmpty() && m_commands.first() == QLatin1String("wait"))
        next();
}

void BackEnd::prependCommands(QStringList lines)
{
    for (int i = lines.size() - 1; i >= 0; --i)
        m_commands.prepend(lines.at(i));
}

void BackEnd::run()
{
    // A run of immediate lines is a loop here rather than a recursion through next(), so a long
    // script cannot exhaust the stack; the order is the same: the next line starts before
    // control returns to the event loop.
    if (m_running) {
        m_pending = true;
        return;
    }
    m_running = true;
    do {
        m_pending = false;
        if (!execute(m_commands.first()))
            next();
    } while (m_pending && !m_commands.isEmpty());
    m_running = false;
}

bool BackEnd::execute(const QString& line)
{
    const QStringList f = line.split(QLatin1Char('|'));
    const int n = f.size();
    const QString& verb = f.at(0);

    if (verb != QLatin1String("download") && !(n > 2 && f.at(1) == QLatin1String("setTextB")))
        qDebug().noquote() << "COMMAND :" << line.left(80);

    if (verb == QLatin1String("busy")) {
        static const QStringList oneArg{QStringLiteral("start"), QStringLiteral("setTextA"),
                                        QStringLiteral("setTextB"), QStringLiteral("setImage"),
                                        QStringLiteral("setActionOk")};
        if (n == 2 && (f.at(1) == QLatin1String("stop") || f.at(1) == QLatin1String("clearList")))
            callMethod(QStringLiteral("_BUSY_"), f.at(1));
        else if (n == 3 && oneArg.contains(f.at(1)))
            callMethod(QStringLiteral("_BUSY_"), f.at(1), f.at(2));
        else if (n >= 3 && f.at(1) == QLatin1String("setActionCancel"))
            callMethod(QStringLiteral("_BUSY_"), f.at(1), f.at(2));
        return false;
    }

    if (verb == QLatin1String("wait")) {
        if (n == 2)
            QTimer::singleShot(f.at(1).toInt(), this, &BackEnd::next);
        // Any other form waits for removeWait() or for whoever calls next().
        return true;
    }

    if (verb == QLatin1String("cursor") && n == 2) {
        if (f.at(1) == QLatin1String("show")) {
            if (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
        } else if (f.at(1) == QLatin1String("hide")) {
            if (!QGuiApplication::overrideCursor())
                QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        }
        return false;
    }

    if (verb == QLatin1String("set") && n == 4 && f.at(1) == QLatin1String("cache")) {
        if (f.at(2) == QLatin1String("size")) {
            m_cacheSize = f.at(3).toInt();
            QSettings().setValue(QStringLiteral("cacheSize"), m_cacheSize);
        } else if (f.at(2) == QLatin1String("location")) {
            setCacheLocation(f.at(3));
        }
        return false;
    }

    if (verb == QLatin1String("search") && n == 2 && f.at(1) == QLatin1String("cancel")) {
        m_search.stop();
        m_search.m_status = QStringLiteral("finished");
        if (!m_torrent.pendingHash.isEmpty()) {
            m_torrent.removeByHash(m_torrent.pendingHash, false);
            m_torrent.pendingHash.clear();
        }
        return false;
    }

    if (verb == QLatin1String("torrent")) {
        if (n == 3 && f.at(1) == QLatin1String("add"))
            m_torrent.addByHash(f.at(2), m_pathCache + QLatin1Char('/') + f.at(2));
        else if (n == 4 && f.at(1) == QLatin1String("remove"))
            m_torrent.removeByHash(f.at(2), f.at(3) == QLatin1String("1"));
        return false;
    }

    if (verb == QLatin1String("help")) {
        setProperty(QStringLiteral("_HELP_"), QStringLiteral("visible"), true);
        return false;
    }

    if (verb == QLatin1String("quit")) {
        setProperty(QStringLiteral("_MAIN_"), QStringLiteral("visible"), false);
        QCoreApplication::quit();
        return false;
    }

    return false;
}

void BackEnd::setCacheLocation(const QString& folder)
{
    QDir(folder).mkpath(QStringLiteral("ZEBO"));
    m_pathCache = QDir::cleanPath(folder) + QStringLiteral("/ZEBO");
    QSettings().setValue(QStringLiteral("cacheLocation"), folder);
    setProperty(QStringLiteral("_MAIN_"), QStringLiteral("m_cacheLocation"), folder);
    command(QStringLiteral("update|cache"));
}

// ---- catalogue and upgrade -------------------------------------------------------------------

void BackEnd::gotProgram()
{
    const QString target = m_pathProgram + QStringLiteral("/p.data");
    QFile::remove(target);
    QFile::copy(m_pathDownload + QStringLiteral("/p.data"), target);
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly)) {
        next();
        return;
    }
    QByteArray bytes = file.readAll();
    const char mask = char(Deployment::catalogueMask());
    for (char& c : bytes)
        c ^= mask;
    m_programs = QJsonDocument::fromJson(qUncompress(bytes)).array();
    next();
    qDebug() << "_got program_";
}

void BackEnd::gotUpgrade()
{
    callMethod(QStringLiteral("_UPGRADE_"), QStringLiteral("set"), m_upgradeVersion);
    qDebug() << "_got upgrade_";
}

// ---- interface bridge ------------------------------------------------------------------------

namespace {

// Depth first, each object before its children: the first object of that name met on the way
// down wins, whatever its depth.
QObject* findDepthFirst(QObject* object, const QString& name)
{
    if (object->objectName() == name)
        return object;
    for (QObject* child : object->children()) {
        if (QObject* found = findDepthFirst(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

QObject* BackEnd::find(QString name)
{
    if (!m_engine)
        return nullptr;
    const QList<QObject*> roots = m_engine->rootObjects();
    for (QObject* root : roots) {
        if (!root)
            continue;
        if (QObject* found = findDepthFirst(root, name))
            return found;
    }
    return nullptr;
}

QVariant BackEnd::getProperty(QString name, QString property)
{
    QObject* object = find(name);
    return object ? object->property(property.toUtf8().constData()) : QVariant();
}

bool BackEnd::setProperty(QString name, QString property, QVariant value)
{
    QObject* object = find(name);
    return object && object->setProperty(property.toUtf8().constData(), value);
}

void BackEnd::callMethod(QString name, QString method)
{
    if (QObject* object = find(name))
        QMetaObject::invokeMethod(object, method.toUtf8().constData(), Qt::AutoConnection);
}

void BackEnd::callMethod(QString name, QString method, QVariant a)
{
    if (QObject* object = find(name))
        QMetaObject::invokeMethod(object, method.toUtf8().constData(), Qt::AutoConnection,
                                  Q_ARG(QVariant, a));
}

void BackEnd::callMethod(QString name, QString method, QVariant a, QVariant b)
{
    if (QObject* object = find(name))
        QMetaObject::invokeMethod(object, method.toUtf8().constData(), Qt::AutoConnection,
                                  Q_ARG(QVariant, a), Q_ARG(QVariant, b));
}

void BackEnd::callMethod(QString name, QString method, QVariant a, QVariant b, QVariant c)
{
    if (QObject* object = find(name))
        QMetaObject::invokeMethod(object, method.toUtf8().constData(), Qt::AutoConnection,
                                  Q_ARG(QVariant, a), Q_ARG(QVariant, b), Q_ARG(QVariant, c));
}
