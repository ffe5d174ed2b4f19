// Runs one Qt Quick test document (given with -input) against the program's own resources,
// in a temporary profile, so the documents under test are exactly the ones the program loads.
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtQuickTest>

#include "TestProfile.h"
#include "app/AppFont.h"
#include "backend/BrowseList.h"
#include "stream/player/MpvPlayer.h"
#include "stream/episode/NowPlaying.h"

#include <clocale>

// Isolates the process, then hands it to Qt Quick Test. main() points the home and XDG directories
// into a temporary directory before any Qt application exists, and the runner calls
// applicationAvailable() once the application object exists but before it loads QML.
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        Q_INIT_RESOURCE(qml);
        // QSettings builds its default location from these names, so they come before the settings
        // are reset.
        QCoreApplication::setOrganizationName(QStringLiteral("NORL"));
        QCoreApplication::setApplicationName(QStringLiteral("ZEBO"));
        TestProfile::resetSettings();
        // The application constructor adopts the user's locale on Unix, and libmpv refuses to
        // start unless LC_NUMERIC is "C".
        std::setlocale(LC_NUMERIC, "C");
        MpvPlayer::registerType();
        NowPlaying::registerType();
        BrowseList::registerType();
        AppFont::apply();
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir home;
    const QByteArray h = home.path().toUtf8();
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/config");
    qputenv("XDG_DATA_HOME", h + "/data");
    qputenv("XDG_RUNTIME_DIR", h + "/runtime");
    QDir().mkpath(home.path() + "/runtime");
    // XDG requires mode 0700 here.
    QFile::setPermissions(home.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Also applies when the caller chose offscreen explicitly; a preset backend wins.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "zebo_qml", nullptr, &setup);
}

#include "tst_qml.moc"
