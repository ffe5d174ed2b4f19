/*
 * Asks the linked libraries themselves for their versions; libmpv packs its number and is unpacked
 * here.
 */
#include "app/LibraryVersions.h"

#include <libtorrent/version.hpp>
#include <mpv/client.h>

namespace LibraryVersions {

QString libtorrent()
{
    return QString::fromLatin1(lt::version());
}

QString libmpv()
{
    const unsigned long api = mpv_client_api_version();
    // Major in the upper bits, minor in the lower 16: 0x20001 gives "API 2.1".
    return QStringLiteral("API %1.%2").arg(api >> 16).arg(api & 0xffff);
}

} // namespace LibraryVersions
