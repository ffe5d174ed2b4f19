#pragma once

#include <QSettings>

namespace TestProfile {

// Empties the settings store and points every outside address at loopback, with the network
// features that would broadcast or multicast switched off.
inline void resetSettings()
{
    QSettings settings;
    settings.clear();
    settings.setValue("deployment/dataServer", "http://127.0.0.1:9");
    settings.setValue("deployment/searchBase", "http://127.0.0.1:9");
    settings.setValue("deployment/statsHost", "");
    settings.setValue("deployment/dhtRouters", "");
    settings.setValue("deployment/broadcastAddress", "127.255.255.255");
    // Each test process binds a port of its own; a test of the remote control picks one.
    settings.setValue("deployment/remotePort", 0);
    settings.setValue("deployment/listenInterfaces", "127.0.0.1:0");
    settings.setValue("deployment/upnp", false);
    settings.setValue("deployment/natpmp", false);
    settings.setValue("deployment/lsd", false);
    settings.setValue("deployment/localSwarm", true);
    // The data server above refuses: a start-up script retried every few seconds would add
    // lines to every test's queue. Tests of the retry set their own pause.
    settings.setValue("deployment/scriptRetryMs", 300000);
    settings.sync();
}

} // namespace TestProfile
