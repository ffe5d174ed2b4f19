#include "app/AppFont.h"
#include "app/CommandLine.h"
#include "app/InstanceChannel.h"
#include "app/LogFile.h"
#include "app/MemoryTuning.h"
#include "app/QuitOnSignal.h"
#include "app/RunGuard.h"
#include "app/RunHeader.h"
#include "backend/BackEnd.h"
#include "backend/BrowseList.h"
#include "stream/player/MpvPlayer.h"
#include "stream/episode/NowPlaying.h"
#ifndef Q_OS_MACOS
#include "stream/desktop/MediaControls.h"
#endif

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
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
    const CommandLine options = CommandLine::parse(argc, argv);
    switch (options.action) {
    case CommandLine::Action::Help:
        std::fputs(CommandLine::usage().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("zebo %s\n", BackEnd::kVersion);
        return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "zebo: %s\n%s", options.error.toLocal8Bit().constData(), CommandLine::usage().constData());
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    const bool verbose = options.verbose;
    const QString argument = options.argument.isEmpty() ? QString() : InstanceChannel::normalised(options.argument);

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

    int code = 0;
    {
        QGuiApplication app(argc, argv);
        // The header comes before any other line of the run, so the handler is installed after.
        log.startRun(RunHeader::text());
        LogFile::install(&log, verbose);
        // The window is matched to its menu entry (and icon) by this name.
        QGuiApplication::setDesktopFileName(QStringLiteral("tv.zebo.ZEBO"));
        // Desktops that read the window's own icon (_NET_WM_ICON) show this one.
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/desktop/tv.zebo.ZEBO.svg")));
        // Before anything slow: a SIGTERM during the start-up still ends the normal way.
        QuitOnSignal quitOnSignal;
        // libmpv parses numbers with the C locale and refuses to start under any other.
        std::setlocale(LC_NUMERIC, "C");
        Q_INIT_RESOURCE(qml);
        AppFont::apply();
        MpvPlayer::registerType();
        NowPlaying::registerType();
        BrowseList::registerType();
        QQmlApplicationEngine engine;
        engine.load(QUrl(QStringLiteral("qrc:/_qml/main.qml")));
        if (engine.rootObjects().isEmpty())
            return -1;
        qDebug() << "START" << BackEnd::kVersion << "log" << log.path();

        BackEnd* backEnd = new BackEnd(&engine);
#ifndef Q_OS_MACOS
        MediaControls mediaControls(backEnd->m_bridge, backEnd->m_queue, backEnd->m_paths, backEnd->m_store);
#endif
        InstanceChannel channel(guard.channelName());
        if (!guard.channelName().isEmpty())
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
