/*
 * Turns a wish to keep the display on into one platform request. setState() forwards only changes
 * to acquire() and release(), whose bodies are chosen at compile time: an IOKit assertion on
 * macOS, D-Bus calls elsewhere. The handle of the request lives in file-level variables, not in
 * the object. The D-Bus calls do not block, so a reply can arrive after the state has changed
 * again.
 */
#include "stream/desktop/KeepAlive.h"

#include <QString>

namespace {
const char* const kReason = "Program Running.";
}

#if defined(Q_OS_MACOS)

#include <IOKit/pwr_mgt/IOPMLib.h>

namespace {
IOPMAssertionID assertionID = 0;

void acquire()
{
    CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, kReason, kCFStringEncodingUTF8);
    IOPMAssertionCreateWithName(kIOPMAssertionTypeNoDisplaySleep, kIOPMAssertionLevelOn, name,
                                &assertionID);
    // The string came from a Create function, so this reference is ours to drop.
    CFRelease(name);
}

void release()
{
    IOPMAssertionRelease(assertionID);
}
} // namespace

#else

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kPath = "/org/freedesktop/ScreenSaver";
const char* const kInterface = "org.freedesktop.ScreenSaver";

// The cookie of the inhibition we hold, 0 for none; wanted says whether we should hold one,
// since the reply to Inhibit arrives later than the request.
quint32 cookie = 0;
bool wanted = false;

void uninhibit(quint32 c)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kInterface),
                                                       QStringLiteral("UnInhibit"));
    call << c;
    QDBusConnection::sessionBus().asyncCall(call);
}

void acquire()
{
    wanted = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || cookie != 0)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kInterface),
                                                       QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << QString::fromLatin1(kReason);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<quint32> reply = *w;
        // The watcher has no parent and is still emitting its signal, so it is deleted later.
        w->deleteLater();
        if (reply.isError())
            return;
        // On, off, on in quick succession sends two requests: if the replies are 7 and 8, 7 is
        // kept and 8 is given back, since cookie is no longer 0.
        if (wanted && cookie == 0)
            cookie = reply.value();
        else
            uninhibit(reply.value()); // switched off while the request was on its way
    });
}

void release()
{
    wanted = false;
    // With the reply still under way cookie is 0 and nothing is sent here; the handler in
    // acquire() gives that inhibition back.
    if (cookie != 0 && QDBusConnection::sessionBus().isConnected())
        uninhibit(cookie);
    cookie = 0;
}

} // namespace

#endif

KeepAlive::~KeepAlive()
{
    // Does nothing when already off.
    setState(false);
}

void KeepAlive::setState(bool on)
{
    if (on == m_state)
        return;
    m_state = on;
    if (on)
        acquire();
    else
        release();
}
