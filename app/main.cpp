#include "app/QuitOnSignal.h"
#include "app/RunGuard.h"
#include "backend/BackEnd.h"
#include "stream/MpvPlayer.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include <clocale>

// Release builds carry no log: every diagnostic line goes nowhere.
static void messageHandler(QtMsgType, const QMessageLogContext&, const QString&) {}

int main(int argc, char* argv[])
{
    RunGuard guard(QStringLiteral("ZEBO"));
    if (!guard.tryToRun())
        return 0;

    qInstallMessageHandler(messageHandler);

    QCoreApplication::setOrganizationDomain(QStringLiteral("zebo.tv"));
    QCoreApplication::setOrganizationName(QStringLiteral("NORL"));
    QCoreApplication::setApplicationName(QStringLiteral("ZEBO"));
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);

    int code = 0;
    {
        QGuiApplication app(argc, argv);
        // libmpv parses numbers with the C locale and refuses to start under any other.
        std::setlocale(LC_NUMERIC, "C");
        Q_INIT_RESOURCE(qml);
        MpvPlayer::registerType();
        QQmlApplicationEngine engine;
        engine.load(QUrl(QStringLiteral("qrc:/_qml/main.qml")));
        if (engine.rootObjects().isEmpty())
            return -1;

        BackEnd* backEnd = new BackEnd(&engine);
        QuitOnSignal quitOnSignal;
        code = app.exec();
        delete backEnd;
    }
    return code;
}
