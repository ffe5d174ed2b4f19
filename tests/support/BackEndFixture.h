#pragma once

#include "CommandLog.h"
#include "TestProfile.h"
#include "backend/BackEnd.h"
#include "storage/FileUtil.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The back end on a loaded scene, with a cache folder of its own, for one test function.
class BackEndFixture
{
public:
    // The stand-in root that logs the back end's calls, or the real window.
    static QUrl stubScene() { return QUrl::fromLocalFile(QStringLiteral(ZEBO_TEST_DATA "/scene.qml")); }
    static QUrl mainScene() { return QUrl(QStringLiteral("qrc:/_qml/main.qml")); }

    // With drain, returns once the start-up lines have run (the test profile's data server
    // refuses at once, so the init script completes empty).
    bool start(const QUrl& scene = stubScene(), bool drain = true)
    {
        movies = new QTemporaryDir;
        QSettings().setValue(QStringLiteral("cacheLocation"), movies->path());
        engine = new QQmlApplicationEngine;
        engine->load(scene);
        if (engine->rootObjects().isEmpty())
            return false;
        backEnd = new BackEnd(engine);
        CommandLog::follow(backEnd);
        // Generous: the start-up lines take seconds under the sanitizers on a busy machine.
        return !drain || QTest::qWaitFor([this] { return backEnd->m_queue.lines().isEmpty() && backEnd->m_scripts.settled(); }, 30000);
    }

    // The real window with the start-up overlay gone, shown and active: the keys reach the
    // window's shortcuts only while it is the active one.
    bool startWindow()
    {
        if (!start(mainScene()))
            return false;
        backEnd->command(QStringLiteral("busy|stop"));
        QQuickWindow* shown = window();
        if (!shown || !QTest::qWaitForWindowExposed(shown))
            return false;
        shown->requestActivate();
        return QTest::qWaitForWindowActive(shown);
    }

    // Everything goes, the settings and the data directory included.
    void stop()
    {
        delete backEnd;
        backEnd = nullptr;
        delete engine;
        engine = nullptr;
        delete movies;
        movies = nullptr;
        TestProfile::resetSettings();
        removeDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    }

    QObject* root() const { return engine->rootObjects().first(); }
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(root()); }
    QStringList log() const { return root()->property("m_log").toStringList(); }
    void clearLog() { root()->setProperty("m_log", QVariantList()); }

    QQmlApplicationEngine* engine = nullptr;
    BackEnd* backEnd = nullptr;
    QTemporaryDir* movies = nullptr;
};
