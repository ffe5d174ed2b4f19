// zebo-publisher: a self-hosted data server for ZEBO on loopback.
//
//   zebo-publisher --generate DIR [--video-seconds N]   write sample content into DIR
//   zebo-publisher --generate DIR --synthetic N         write a synthetic catalogue of N programmes
//   zebo-publisher --content DIR [--port 8080] [--dht-port 0] [--upload-rate BYTES] [--peer PORT]...
//                  [--mask BYTE] [--message TEXT] [--ready-file PATH]
//
// The ready file is written once the data server answers and every torrent has been announced
// to the DHT node: its first line is the data server's address, its second the DHT node's.
#include "Publisher.h"
#include "app/QuitOnSignal.h"
#include "SampleContent.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>


// With --generate it writes a folder and exits without an event loop; otherwise it serves until
// the loop ends. Exit code 1 means that generating or starting failed, 2 that neither mode was
// given.
int main(int argc, char* argv[])
{
    // Must come before the application object, which picks its platform plugin when constructed. A
    // value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // banners are painted without a display
    // A GUI application rather than a core one, because the banners use fonts and text painting.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zebo-publisher"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves a ZEBO catalogue and seeds its episodes on loopback."));
    parser.addHelpOption();
    const QCommandLineOption generate(QStringLiteral("generate"), QStringLiteral("Write sample content into DIR and exit."), QStringLiteral("DIR"));
    const QCommandLineOption seconds(QStringLiteral("video-seconds"), QStringLiteral("Length of each sample video."), QStringLiteral("N"), QStringLiteral("45"));
    const QCommandLineOption content(QStringLiteral("content"), QStringLiteral("Content folder to publish."), QStringLiteral("DIR"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("HTTP port on 127.0.0.1."), QStringLiteral("PORT"), QStringLiteral("8080"));
    const QCommandLineOption dhtPort(QStringLiteral("dht-port"), QStringLiteral("UDP port of the DHT node on the same address (0: a free one, -1: no DHT node)."), QStringLiteral("PORT"), QStringLiteral("0"));
    const QCommandLineOption rate(QStringLiteral("upload-rate"), QStringLiteral("Upload cap in bytes per second (0: none)."), QStringLiteral("BYTES"), QStringLiteral("0"));
    const QCommandLineOption peer(QStringLiteral("peer"), QStringLiteral("Listen port of a ZEBO to seed to, as PORT (on 127.0.0.1) or HOST:PORT."), QStringLiteral("PEER"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to serve and seed on."), QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption mask(QStringLiteral("mask"), QStringLiteral("Catalogue mask byte."), QStringLiteral("BYTE"), QStringLiteral("0x5a"));
    const QCommandLineOption message(QStringLiteral("message"), QStringLiteral("Message line of the script."), QStringLiteral("TEXT"));
    const QCommandLineOption upgrade(QStringLiteral("upgrade"), QStringLiteral("Announce and seed an upgrade image of this version."), QStringLiteral("VERSION"));
    const QCommandLineOption ready(QStringLiteral("ready-file"), QStringLiteral("File written once serving."), QStringLiteral("PATH"));
    const QCommandLineOption synthetic(QStringLiteral("synthetic"), QStringLiteral("With --generate: a synthetic catalogue of N programmes (no media)."), QStringLiteral("N"));
    const QCommandLineOption bannerDelay(QStringLiteral("banner-delay"), QStringLiteral("Answer banner requests this many milliseconds late."), QStringLiteral("MS"), QStringLiteral("0"));
    parser.addOptions({generate, seconds, content, port, dhtPort, rate, peer, host, mask, message, upgrade, ready,
                       synthetic, bannerDelay});
    // Prints a message and ends the process itself on an unknown option or --help, so the code
    // below sees only options that parsed.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Tested first, so --generate wins when --content is given too.
    if (parser.isSet(generate)) {
        QString error;
        // Text that is not a number converts to 0, which gives an empty synthetic catalogue or a
        // sample without videos. With --synthetic, the video length is ignored.
        const bool done = parser.isSet(synthetic)
                              ? SampleContent::generateSynthetic(parser.value(generate), parser.value(synthetic).toInt(), &error)
                              : SampleContent::generate(parser.value(generate), parser.value(seconds).toInt(), &error);
        if (!done) {
            err << "zebo-publisher: " << error << "\n";
            return 1;
        }
        out << "sample content written to " << parser.value(generate) << "\n";
        return 0;
    }
    if (!parser.isSet(content)) {
        // Does not return: it prints the help and exits with code 2.
        parser.showHelp(2);
    }

    Publisher::Options options;
    options.contentDir = parser.value(content);
    options.port = quint16(parser.value(port).toUInt());
    // Kept signed, unlike the HTTP port, because -1 means no DHT node.
    options.dhtPort = parser.value(dhtPort).toInt();
    options.uploadRate = parser.value(rate).toInt();
    options.host = parser.value(host);
    for (const QString& p : parser.values(peer)) {
        // Splits at the last colon, so a host that contains colons stays whole. "6881" becomes the
        // loopback address with port 6881, and "box:6881" becomes "box" with 6881. A bare port
        // means loopback even when --host names another address.
        const int colon = p.lastIndexOf(QLatin1Char(':'));
        options.peers << (colon < 0 ? qMakePair(QStringLiteral("127.0.0.1"), p.toInt())
                                    : qMakePair(p.left(colon), p.mid(colon + 1).toInt()));
    }
    // Base 0 reads the prefix: "0x5a" and "90" give the same byte, while a leading zero means
    // octal, so "010" is 8.
    options.mask = quint8(parser.value(mask).toUInt(nullptr, 0));
    options.message = parser.value(message);
    options.upgrade = parser.value(upgrade);
    options.bannerDelayMs = parser.value(bannerDelay).toInt();

    // Declared after app, so it is destroyed before it when main returns.
    Publisher publisher(options);
    if (!publisher.start()) {
        err << "zebo-publisher: " << publisher.error() << "\n";
        return 1;
    }
    out << "serving " << publisher.base() << "/c  catalogue " << publisher.programHash() << "\n";
    if (!publisher.dhtRouter().isEmpty())
        out << "DHT node " << publisher.dhtRouter() << "\n";
    // The text would otherwise sit in the stream's buffer while the event loop runs, and a script
    // reading the output would wait for it.
    out.flush();

    // Reaching readiness and the timeout can both call writeReady; this flag lets only the first
    // call report and write the file.
    bool written = false;
    // Captures main's locals by reference, which is sound because they outlive app.exec(). When
    // the timer gets here first, the ready file is still written, with a warning that the
    // announcements are not complete.
    const auto writeReady = [&] {
        if (written)
            return;
        written = true;
        if (!publisher.dhtReady())
            err << "zebo-publisher: not every torrent reached the DHT node yet\n";
        else if (!publisher.dhtRouter().isEmpty())
            out << "every torrent announced to the DHT node\n";
        out.flush();
        err.flush();
        if (parser.isSet(ready)) {
            QFile f(parser.value(ready));
            // Always two lines; the second is empty when there is no DHT node address.
            if (f.open(QIODevice::WriteOnly))
                f.write(publisher.base().toUtf8() + "\n" + publisher.dhtRouter().toUtf8() + "\n");
        }
    };
    // The node may have become ready during start(), before the signal below is connected, so the
    // state is checked once directly.
    if (publisher.dhtReady())
        writeReady();
    QObject::connect(&publisher, &Publisher::dhtReadyChanged, &app, writeReady);
    // A DHT that does not settle must not keep the data server from being used.
    QTimer::singleShot(15000, &app, writeReady);
    QuitOnSignal quitOnSignal;
    return app.exec();
}
