/*
 * Builds the line that describes a run; renderer() makes a short-lived OpenGL context just to ask
 * the driver its name, and each step that fails there gives a short text instead, so the line
 * keeps all its fields.
 */
#include "app/RunHeader.h"

#include "backend/BackEnd.h"
#include "app/LibraryVersions.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSysInfo>

namespace {

// What draws the window. Qt Quick takes the first OpenGL context the platform gives, so a
// context made the same way names the same driver.
QString renderer()
{
    if (qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software"))
        return QStringLiteral("software");
    QOpenGLContext context;
    if (!context.create())
        return QStringLiteral("no OpenGL");
    QOffscreenSurface surface;
    // The surface takes the format the context really got, as makeCurrent() needs the two to
    // match.
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return QStringLiteral("OpenGL (not current)");
    // Both strings belong to the driver and can be null, so they are copied into text while the
    // context is still current.
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(context.functions()->glGetString(GL_VERSION));
    const QString text = QStringLiteral("%1, OpenGL %2").arg(QString::fromUtf8(name ? name : "?"),
                                                             QString::fromUtf8(version ? version : "?"));
    context.doneCurrent();
    return text;
}

QString sessionType()
{
    const QString xdg = qEnvironmentVariable("XDG_SESSION_TYPE");
    const QString platform = QGuiApplication::platformName();
    // XDG_SESSION_TYPE "wayland" with the platform "xcb" gives "wayland (xcb)": an X11 window
    // inside a Wayland session.
    return xdg.isEmpty() ? platform : QStringLiteral("%1 (%2)").arg(xdg, platform);
}

} // namespace

namespace RunHeader {

QString text()
{
    // One arg() call fills all nine markers in a single pass, so a % in a driver's name is not
    // taken for a marker.
    return QStringLiteral("RUN ZEBO %1 | Qt %2 | libtorrent %3 | libmpv %4 | %5, %6 %7 | session %8 | renderer %9")
        .arg(QString::fromLatin1(BackEnd::kVersion), QString::fromLatin1(qVersion()), LibraryVersions::libtorrent(),
             LibraryVersions::libmpv(), QSysInfo::prettyProductName(), QSysInfo::kernelType(),
             QSysInfo::kernelVersion(), sessionType(), renderer());
}

} // namespace RunHeader
