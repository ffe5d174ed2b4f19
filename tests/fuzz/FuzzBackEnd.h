#pragma once

// The back end on the stand-in scene, made once per fuzzing process inside a temporary profile
// (HOME and the XDG folders point into it), with every outside address on loopback.
#include "../support/TestProfile.h"
#include "FuzzTemp.h"
#include "backend/BackEnd.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>

#include <sanitizer/lsan_interface.h>

class FuzzBackEnd : public BackEnd
{
public:
    using BackEnd::BackEnd;
    // A server script as the request would hand it over.
    void script(const QString& text, const QString& kind)
    {
        m_scripts.received(text, kind);
    }

    // After each input: the stand-in scene forgets the calls it logged and the JavaScript
    // engine collects what the input left behind, so a string the input handed to the scene
    // is freed rather than held where the leak check cannot see it (the engine's own heap).
    void settle()
    {
        // No event loop runs between inputs: what an input posted (the calls queued for the next
        // turn, the objects handed to deleteLater) is delivered here, or it would pile up for the
        // whole run and every later input would pay for it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_queue.lines().clear();
        if (QObject* root = m_engine ? m_engine->rootObjects().value(0) : nullptr)
            root->setProperty("m_log", QVariantList());
        if (m_engine)
            m_engine->collectGarbage();
    }

    static FuzzBackEnd* instance()
    {
        // What the set-up allocates lives as long as the process; the engine's share of it is held
        // from the JavaScript heap, which the leak check does not scan.
        static FuzzBackEnd* backEnd = [] {
            __lsan_disable();
            FuzzBackEnd* made = make();
            made->settle();
            __lsan_enable();
            return made;
        }();
        return backEnd;
    }

private:
    static FuzzBackEnd* make()
    {
        const QString home = fuzzScratch();
        const QByteArray h = home.toUtf8();
        qputenv("HOME", h);
        qputenv("XDG_CONFIG_HOME", h + "/config");
        qputenv("XDG_DATA_HOME", h + "/data");
        qputenv("XDG_CACHE_HOME", h + "/cache");
        qputenv("XDG_RUNTIME_DIR", h + "/runtime");
        QDir().mkpath(home + "/runtime");
        QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
        // libFuzzer owns the arguments; the application gets a name only.
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        QCoreApplication::setOrganizationName(QStringLiteral("NORL"));
        QCoreApplication::setApplicationName(QStringLiteral("ZEBO"));
        new QGuiApplication(argc, argv);
        TestProfile::resetSettings();
        QSettings().setValue(QStringLiteral("cacheLocation"), home + QStringLiteral("/movies"));
        auto* engine = new QQmlApplicationEngine;
        engine->load(QUrl::fromLocalFile(QStringLiteral(ZEBO_TEST_DATA "/scene.qml")));
        auto* backEnd = new FuzzBackEnd(engine);
        // Quiet: the start-up lines and every line the inputs make would flood the output.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return backEnd;
    }
};
