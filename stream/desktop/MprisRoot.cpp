/*
 * Answers the D-Bus root interface: window state, raising and quitting go to MediaControls, while
 * the name, desktop entry and accepted types are fixed texts.
 */
#include "stream/desktop/MprisRoot.h"

#include "stream/desktop/MediaControls.h"

MprisRoot::MprisRoot(MediaControls* controls)
    : QDBusAbstractAdaptor(controls)
    , m_controls(controls)
{
}

bool MprisRoot::fullscreen() const
{
    return m_controls->fullScreen();
}

void MprisRoot::setFullscreen(bool on)
{
    m_controls->setFullScreen(on);
}

QString MprisRoot::identity() const
{
    return QStringLiteral("ZEBO");
}

QString MprisRoot::desktopEntry() const
{
    // The installed .desktop file, without its suffix.
    return QStringLiteral("tv.zebo.ZEBO");
}

QStringList MprisRoot::supportedUriSchemes() const
{
    // Clients read this to learn what the player interface's OpenUri may be given, so a new kind
    // of link has to be listed here too.
    return {QStringLiteral("magnet"), QStringLiteral("file")};
}

QStringList MprisRoot::supportedMimeTypes() const
{
    return {QStringLiteral("application/x-bittorrent")};
}

void MprisRoot::Raise()
{
    m_controls->raise();
}

void MprisRoot::Quit()
{
    m_controls->quit();
}
