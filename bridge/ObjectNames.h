#pragma once

#include <QString>

// The objects of the interface the back end and its services address, by their objectName in
// the QML scene. tst_startup checks that each exists, once, in the real scene.
namespace ObjectName {
inline const QString Backward = QStringLiteral("_BACKWARD_");
inline const QString Busy = QStringLiteral("_BUSY_");
inline const QString Credit = QStringLiteral("_CREDIT_");
inline const QString FileDialog = QStringLiteral("_FILE_DIALOG_");
inline const QString Forward = QStringLiteral("_FORWARD_");
inline const QString FullScreen = QStringLiteral("_FULL_SCREEN_");
inline const QString Help = QStringLiteral("_HELP_");
inline const QString ListFile = QStringLiteral("_LIST_FILE_");
inline const QString Main = QStringLiteral("_MAIN_");
inline const QString MainTab = QStringLiteral("_MAIN_TAB_");
inline const QString Message = QStringLiteral("_MESSAGE_");
inline const QString PageBrowse = QStringLiteral("_PAGE_BROWSE_");
inline const QString PageCache = QStringLiteral("_PAGE_CACHE_");
inline const QString PageFavorite = QStringLiteral("_PAGE_FAVORITE_");
inline const QString PageHistory = QStringLiteral("_PAGE_HISTORY_");
inline const QString PageProgram = QStringLiteral("_PAGE_PROGRAM_");
inline const QString PageTv = QStringLiteral("_PAGE_TV_");
inline const QString Play = QStringLiteral("_PLAY_");
inline const QString Player = QStringLiteral("_PLAYER_");
inline const QString Position = QStringLiteral("_POSITION_");
inline const QString Program = QStringLiteral("_PROGRAM_");
inline const QString Video = QStringLiteral("_VIDEO_");
inline const QString Upgrade = QStringLiteral("_UPGRADE_");
inline const QString Volume = QStringLiteral("_VOLUME_");
} // namespace ObjectName
