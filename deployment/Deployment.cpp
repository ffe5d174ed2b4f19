/*
 * Supplies the settings a deployment can override, each read from the deployment/ group of the
 * application's QSettings with a built-in default. Values are looked up again at each call, so a
 * change is seen by the next caller but not by one that kept an earlier result. Bad values are
 * treated by kind: durations and the mask fall back to their defaults, while text is returned as
 * stored.
 */
#include "deployment/Deployment.h"

#include <QSettings>

namespace {

QVariant value(const char* key, const QVariant& fallback)
{
    // A default-constructed QSettings relies on the organisation and application names, which must
    // be set before the first read.
    QSettings settings;
    return settings.value(QStringLiteral("deployment/") + QLatin1String(key), fallback);
}

// A list setting, written either as a list or as one comma-separated string (as an INI file
// edited by hand holds it).
QStringList listValue(const char* key, const QStringList& fallback)
{
    const QVariant v = value(key, fallback);
    QStringList items;
    // "a, ,b" gives a and b. A key that is present but blank gives an empty list, not the
    // fallback, so defaults can be switched off.
    const QStringList raw = v.type() == QVariant::String ? v.toString().split(QLatin1Char(','))
                                                          : v.toStringList();
    for (const QString& r : raw) {
        if (!r.trimmed().isEmpty())
            items << r.trimmed();
    }
    return items;
}

// A count or a duration: anything but a positive integer falls back to the default.
int positiveInt(const char* key, int fallback)
{
    // Text such as "abc" clears ok, while 0 and -5 convert but fail the range test; all three give
    // the fallback.
    bool ok = false;
    const int n = value(key, fallback).toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

bool flag(const char* key, bool fallback = true)
{
    const QVariant v = value(key, fallback);
    // QSettings hands back "false"/"0" written by hand in the INI file as strings.
    if (v.type() == QVariant::String) {
        const QString s = v.toString().trimmed().toLower();
        // Case and surrounding spaces are ignored, so " OFF " is off. Other text counts as on.
        return !(s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("off"));
    }
    return v.toBool();
}

} // namespace

namespace Deployment {

QString dataServer()
{
    return value("dataServer", QStringLiteral("http://127.0.0.1:8080")).toString();
}

QString searchBase()
{
    return value("searchBase", QStringLiteral("https://www.google.com")).toString();
}

QString statsHost()
{
    return value("statsHost", QString()).toString();
}

QStringList dhtRouters()
{
    return listValue("dhtRouters", QStringList{QStringLiteral("dht.libtorrent.org:25401"),
                                               QStringLiteral("router.bittorrent.com:6881"),
                                               QStringLiteral("router.utorrent.com:6881"),
                                               QStringLiteral("dht.transmissionbt.com:6881"),
                                               QStringLiteral("dht.aelitis.com:6881")});
}

QStringList trackers()
{
    return listValue("trackers", QStringList());
}

QString broadcastAddress()
{
    return value("broadcastAddress", QStringLiteral("255.255.255.255")).toString();
}

quint16 remotePort()
{
    return quint16(value("remotePort", 7077).toUInt());
}

quint16 statsPort()
{
    return quint16(value("statsPort", 8888).toUInt());
}

QString skipHost()
{
    return value("skipHost", QStringLiteral("thepiratebay.org")).toString();
}

QString listenInterfaces()
{
    return value("listenInterfaces", QStringLiteral("0.0.0.0:7078")).toString();
}

bool upnp() { return flag("upnp"); }
bool natpmp() { return flag("natpmp"); }
bool lsd() { return flag("lsd"); }
// Unlike the three flags above, this one is off unless configured.
bool localSwarm() { return flag("localSwarm", false); }

quint8 catalogueMask()
{
    bool ok = false;
    // Base 0 accepts C notation, so 0x1F reads as 31 and 010 as 8; hence the detour through a
    // string. 256 is out of range and gives the default.
    const int mask = value("catalogueMask", int(kDefaultCatalogueMask)).toString().toInt(&ok, 0);
    return ok && mask >= 0 && mask <= 255 ? quint8(mask) : kDefaultCatalogueMask;
}

int httpTimeoutMs() { return positiveInt("httpTimeoutMs", 30000); }
int httpDeadlineMs() { return positiveInt("httpDeadlineMs", 300000); }
// The first pause in ScriptRetry, which caps it at kMaxDelayMs.
int scriptRetryMs() { return positiveInt("scriptRetryMs", 5000); }
int catalogueTimeoutMs() { return positiveInt("catalogueTimeoutMs", 120000); }

} // namespace Deployment
