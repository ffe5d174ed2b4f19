#pragma once

#include <QString>

// Versions of the streaming libraries as the program runs with them, for the log's header.
namespace LibraryVersions {
QString libtorrent();
QString libmpv();
} // namespace LibraryVersions
