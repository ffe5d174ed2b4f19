#pragma once

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "TestProfile.h"
#include "app/AppFont.h"
#include "backend/BrowseList.h"
#include "stream/player/MpvPlayer.h"
#include "stream/episode/NowPlaying.h"

#include <clocale>

#include <cstdlib>

// Every test runs against a profile of its own in a temporary directory: the settings store,
// the data directories and the movies location all live below it, never in the user's home.
// Organisation and application names are the program's, so the real code paths are used.
#define ZEBO_TEST_MAIN(TestObject)                                                               \
    int main(int argc, char* argv[])                                                             \
    {                                                                                            \
        QTemporaryDir home;                                                                      \
        const QByteArray h = home.path().toUtf8();                                               \
        qputenv("HOME", h);                                                                      \
        qputenv("XDG_CONFIG_HOME", h + "/config");                                               \
        qputenv("XDG_DATA_HOME", h + "/data");                                                   \
        qputenv("XDG_CACHE_HOME", h + "/cache");                                                 \
        qputenv("XDG_RUNTIME_DIR", h + "/runtime");                                              \
        QDir().mkpath(home.path() + "/runtime");                                                 \
        QFile::setPermissions(home.path() + "/runtime", QFileDevice::ReadOwner                   \
                                  | QFileDevice::WriteOwner | QFileDevice::ExeOwner);            \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                      \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                             \
        /* The offscreen platform has no OpenGL: windows render with the software backend. */  \
        if (qgetenv("QT_QPA_PLATFORM") == "offscreen"                                            \
            && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))                                  \
            qputenv("QT_QUICK_BACKEND", "software");                                             \
        QCoreApplication::setOrganizationName(QStringLiteral("NORL"));                           \
        QCoreApplication::setApplicationName(QStringLiteral("ZEBO"));                            \
        QGuiApplication app(argc, argv);                                                         \
        TestProfile::resetSettings();                                                            \
        std::setlocale(LC_NUMERIC, "C");                                                         \
        MpvPlayer::registerType();                                                               \
        NowPlaying::registerType();                                                              \
        BrowseList::registerType();                                                              \
        AppFont::apply();                                                                        \
        Q_INIT_RESOURCE(qml);                                                                    \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        TestObject tc;                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                    \
    }
