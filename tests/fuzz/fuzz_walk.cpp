// The walk over a result list: a web search results page, then the result pages the walk
// fetches one after the other, each answered by the next part of the input (parts split at
// NUL bytes, which no fetched body keeps) until one names a valid magnet hash or the list ends.
#include "FuzzBackEnd.h"
#include "search/Search.h"

#include <QNetworkProxy>

namespace {

class FuzzSearch : public Search
{
public:
    explicit FuzzSearch(BackEnd* b)
        : Search(b->m_bridge, b->m_queue, b->m_paths, b->m_store, b->m_playLog, b->m_playback)
    {
    }
    void answer(const QByteArray& body)
    {
        // The request the walk issued goes away unanswered, and the body arrives as a reply.
        stop();
        m_data = QString::fromUtf8(body);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBackEnd* b = FuzzBackEnd::instance();
    // The walk's requests name hosts of the input; none may leave the machine.
    static const bool proxied = [] {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
        return true;
    }();
    (void)proxied;
    {
        // Made and destroyed with each input, its network manager and the manager's thread with
        // it: a search kept for the whole run carried memory from one input into the next, and
        // libFuzzer took that for memory gathered in a global state and stopped checking each
        // input for leaks.
        FuzzSearch search(b);
        const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), int(size)).split('\0');

        search.m_results.init(fuzzScratch() + QStringLiteral("/walk"), 1024);
        search.m_results.clear();
        search.m_title = QStringLiteral("MY SHOW");
        search.m_date = QStringLiteral("180715");
        search.m_episode = (size & 1) ? QStringLiteral("23-24") : QStringLiteral("7");
        search.m_skipHosts = QStringList{QStringLiteral("skip.example")};
        search.m_auto = true;
        search.m_page = 0;
        search.answer(parts.first());
        search.gotSearchResults();
        for (int i = 1; i < parts.size() && search.isBusy(); ++i) {
            search.answer(parts.at(i));
            search.gotPage();
        }
        search.stop();
        if (search.m_hash.size() == 40)
            b->m_torrent.removeByHash(search.m_hash, true);
    }
    b->m_playback.cancelPending();
    b->settle();
    return 0;
}
