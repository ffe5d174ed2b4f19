// Whatever a server answers to a GET: the input is the whole response (status line, headers,
// body), served raw by a loopback server for every connection the request makes (redirects
// included), and read by the HTTP client into memory or into a file, as scripts, result pages
// and banners are read. The first byte picks memory or file.
#include "FuzzTemp.h"
#include "net/Http.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <type_traits>
#include <utility>

namespace {

class FuzzHttp : public Http
{
    Q_OBJECT

public:
    bool done = false;

public slots:
    void finish() { done = true; }
};

// Small limits, where the client has them, so inputs of a few KiB reach them.
template <typename T, typename = void>
struct HasLimits : std::false_type {};
template <typename T>
struct HasLimits<T, std::void_t<decltype(std::declval<T&>().setLimits(qint64(), qint64()))>> : std::true_type {};

template <typename T>
void smallLimits(T& http)
{
    if constexpr (HasLimits<T>::value)
        http.setLimits(2048, 3072);
}

QByteArray g_response;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        // The settings of the scratch folder, never the user's: the client reads its timeouts
        // from there.
        qputenv("XDG_CONFIG_HOME", (fuzzScratch() + QStringLiteral("/config")).toUtf8());
        auto* a = new QCoreApplication(argc, argv);
        // A response Qt never sees the end of (a chunked body whose last chunk lacks its closing
        // line when the server closes) waits for the client's inactivity bound: a short one ends
        // it through the client's own timeout, where the loop's guard below would cost seconds
        // an input.
        QSettings().setValue(QStringLiteral("deployment/httpTimeoutMs"), 250);
        return a;
    }();
    (void)app;
    static QTcpServer* server = [] {
        auto* s = new QTcpServer;
        s->listen(QHostAddress::LocalHost);
        QObject::connect(s, &QTcpServer::newConnection, s, [s] {
            while (QTcpSocket* socket = s->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                socket->write(g_response);
                socket->disconnectFromHost();
            }
        });
        // Redirects to any other host land here too: nothing leaves the machine.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), s->serverPort()));
        return s;
    }();
    if (size < 1)
        return 0;
    g_response = QByteArray(reinterpret_cast<const char*>(data) + 1, int(size) - 1);
    const bool toFile = data[0] & 1;

    // One client for the whole run, as each reader of the program keeps its own.
    static FuzzHttp http;
    static const bool limited = (smallLimits(http), true);
    (void)limited;
    http.done = false;
    const QString url = QStringLiteral("http://127.0.0.1:%1/c").arg(server->serverPort());
    http.get(url, toFile ? fuzzScratch() + QStringLiteral("/body") : QString(), &http, SLOT(finish()));
    // processEvents with a time limit polls without sleeping, which took the core the client's
    // own thread needed; the deadline's timer wakes a wait that nothing else would end.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(5000);
    while (!http.done && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    http.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

#include "fuzz_http.moc"
