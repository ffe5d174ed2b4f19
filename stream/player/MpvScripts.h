#pragma once

#include <mpv/client.h>

// mpv starts its built-in Lua scripts (the on-screen controller, the statistics page, the
// console, the automatic profiles) in every core, each in a Lua state and a thread of its own.
// The window draws its own controls and binds its own keys, so none of them is ever seen here.
// Without them a core is ready in a fifth of the time and holds 5 MiB less (measured here with a
// bare core: 6 ms instead of 28 ms, 3.4 MiB resident instead of 8.4 MiB), which the probe pays
// for every episode it opens on a core of its own.
namespace MpvScripts {

// Before mpv_initialize(): they are started there.
inline void none(mpv_handle* mpv)
{
    for (const char* option : {"osc", "load-stats-overlay", "load-osd-console", "load-auto-profiles"})
        mpv_set_option_string(mpv, option, "no");
}

} // namespace MpvScripts
