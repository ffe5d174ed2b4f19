#include "app/AppFont.h"
#include "app/InstanceChannel.h"
#include "app/LogFile.h"
#include "app/MemoryTuning.h"
#include "app/QuitOnSignal.h"
#include "app/RunGuard.h"
#include "backend/BackEnd.h"
#include "stream/MpvPlayer.h"
#ifndef Q_OS_MACOS
#include "stream/MediaControls.h"
#endif

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QStandardPaths>
#include <QStringList>
#include <QWindow>

#include <clocale>
#include <cstdio>

int main(int argc, char* argv[])
{
    MemoryTuning::apply();
    // Options are read by hand: the guard must decide before any application object exists.
    // Qt's own options that take a value are passed over with it, so "-platform xcb" does not
    // make "xcb" the link to open.
    static const QStringList qtOptionsWithValue{
        QStringLiteral("-platform"), QStringLiteral("-platformpluginpath"), QStringLiteral("-platformtheme"),
        QStringLiteral("-plugin"), QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"), QStringLiteral("-session"), QStringLiteral("-display"),
        QStringLiteral("-geometry"), QStringLiteral("-style"), QStringLiteral("-stylesheet"),
        QStringLiteral("-title"), QStringLiteral("-name"), QStringLiteral("-icon")};
    bool verbose = false;
    QString argument;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--verbose"))
            verbose = true;
        else if (qtOptionsWithValue.contains(a) || qtOptionsWithValue.contains(a.mid(1)))
            ++i;
        else if (!a.startsWith(QLatin1Char('-')) && argument.isEmpty())
            argument = InstanceChannel::normalised(a);
    }

    RunGuard guard(QStringLiteral("ZEBO"));
    if (!guard.tryToRun()) {
        // A second start: its link goes to the running instance; without one it stays silent.
        if (argument.isEmpty())
            return 0;
        QCoreApplication app(argc, argv);
        if (!InstanceChannel::send(guard.channelName(), argument)) {
            std::fprintf(stderr, "zebo: the running instance did not answer\n");
            return 1;
        }
        return 0;
    }

    QCoreApplication::setOrganizationDomain(QStringLiteral("zebo.tv"));
    QCoreApplication::setOrganizationName(QStringLiteral("NORL"));
    QCoreApplication::setApplicationName(QStringLiteral("ZEBO"));
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);

    LogFile log(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                + QStringLiteral("/zebo.log"));
    LogFile::install(&log, verbose);

    int code = 0;
    {
        QGuiApplication app(argc, argv);
        // The window is matched to its menu entry (and icon) by this name.
        QGuiApplication::setDesktopFileName(QStringLiteral("tv.zebo.ZEBO"));
        // Before anything slow: a SIGTERM during the start-up still ends the normal way.
        QuitOnSignal quitOnSignal;
        // libmpv parses numbers with the C locale and refuses to start under any other.
        std::setlocale(LC_NUMERIC, "C");
        Q_INIT_RESOURCE(qml);
        AppFont::apply();
        MpvPlayer::registerType();
        QQmlApplicationEngine engine;
        engine.load(QUrl(QStringLiteral("qrc:/_qml/main.qml")));
        if (engine.rootObjects().isEmpty())
            return -1;
        qDebug() << "START" << BackEnd::kVersion << "log" << log.path();

        BackEnd* backEnd = new BackEnd(&engine);
#ifndef Q_OS_MACOS
        MediaControls mediaControls;
#endif
        InstanceChannel channel(guard.channelName());
        channel.listen();
        QObject::connect(&channel, &InstanceChannel::received, backEnd, [backEnd, &engine](QString link) {
            if (auto* window = qobject_cast<QWindow*>(engine.rootObjects().value(0))) {
                window->show();
                window->raise();
                window->requestActivate();
            }
            backEnd->command(QStringLiteral("open|link|") + link);
        });
        if (!argument.isEmpty())
            backEnd->command(QStringLiteral("open|start|") + argument);
        code = app.exec();
        delete backEnd;
    }
    return code;
}
