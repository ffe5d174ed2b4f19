/*
 * Sorts the raw arguments into a CommandLine value using nothing but string work, so main can call
 * it before it has an application object. parse() walks the arguments once: its own options set
 * fields or end the walk, names in the two Qt lists are stepped over, the first plain argument is
 * kept, and what is left becomes a refusal. It prints nothing and leaves argv as it is; main acts
 * on the result and prints usage() where needed.
 */
#include "app/CommandLine.h"

#include <QStringList>

namespace {

// Qt's platform options: those in the first list take the next argument as their value.
const QStringList& qtOptionsWithValue()
{
    // Names are held without their dashes, as parse() strips those before the lookup. The match is
    // exact, so an abbreviated name is refused.
    static const QStringList options{
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("session"), QStringLiteral("display"),
        QStringLiteral("geometry"), QStringLiteral("style"), QStringLiteral("stylesheet"),
        QStringLiteral("title"), QStringLiteral("name"), QStringLiteral("icon"), QStringLiteral("visual"),
        QStringLiteral("ncols"), QStringLiteral("cmap"), QStringLiteral("fn"), QStringLiteral("font"),
        QStringLiteral("bg"), QStringLiteral("background"), QStringLiteral("fg"), QStringLiteral("foreground"),
        QStringLiteral("btn"), QStringLiteral("button"), QStringLiteral("im"), QStringLiteral("inputstyle")};
    return options;
}

const QStringList& qtFlags()
{
    // These never consume the next argument. A value after '=' is cut off before the lookup, so
    // "-qmljsdebugger=port:1234" is found here as "qmljsdebugger".
    static const QStringList flags{QStringLiteral("reverse"), QStringLiteral("nograb"), QStringLiteral("dograb"),
                                   QStringLiteral("sync"), QStringLiteral("widgetcount"),
                                   QStringLiteral("testability"), QStringLiteral("qmljsdebugger"),
                                   QStringLiteral("disable-web-security"), QStringLiteral("nocrashhandler")};
    return flags;
}

} // namespace

CommandLine CommandLine::parse(int argc, const char* const argv[])
{
    CommandLine line;
    bool optionsEnd = false;
    // For "zebo -platform offscreen --verbose a.torrent", i steps over "offscreen", verbose is set
    // and "a.torrent" becomes the argument.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (optionsEnd || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            // The first plain argument wins and later ones are ignored without an error.
            if (line.argument.isEmpty())
                line.argument = a;
            continue;
        }
        if (a == QLatin1String("--")) {
            // From here on even "--help" is taken as the file to open.
            optionsEnd = true;
        } else if (a == QLatin1String("--verbose")) {
            line.verbose = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            line.action = Action::Help;
            return line;
        } else if (a == QLatin1String("--version") || a == QLatin1String("-v")) {
            line.action = Action::Version;
            return line;
        } else {
            // Qt takes its options with one dash or two, some as "-name=value".
            const QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
            if (qtOptionsWithValue().contains(name)) {
                // The value sits in the next argument unless '=' already joined it. As the last
                // argument, the extra step only ends the loop.
                if (!a.contains(QLatin1Char('=')))
                    ++i;
            } else if (!qtFlags().contains(name)) {
                line.action = Action::Refuse;
                line.error = QStringLiteral("unknown option %1").arg(a);
                return line;
            }
        }
    }
    return line;
}

QByteArray CommandLine::usage()
{
    return QByteArrayLiteral("Usage: zebo [--verbose] [MAGNET-LINK | FILE.torrent]\n"
                             "Watch Korean television over BitTorrent.\n"
                             "\n"
                             "  MAGNET-LINK, FILE.torrent  play this torrent (handed to the running ZEBO if there is one)\n"
                             "  --verbose                  also print the log lines to the terminal\n"
                             "  -h, --help                 print this help and exit\n"
                             "  -v, --version              print the version and exit\n");
}
