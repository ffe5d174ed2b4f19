// Web search results pages, scraped for result links.
#include "bridge/Bridge.h"
#include "bridge/CatalogueView.h"
#include "bridge/CommandSink.h"
#include "bridge/Paths.h"
#include "search/Search.h"
#include "stream/episode/Playback.h"
#include "stream/torrent/Torrent.h"

#include "FuzzTemp.h"

namespace {

// The search on its own: no scene, no queue, no catalogue, a session that never starts.
struct Alone : CommandSink, CatalogueView
{
    // Whatever the search issues is dropped, so no command is carried out.
    void command(QString) override {}
    const QJsonArray& programmes() const override { return none; }
    QJsonObject program(const QString&) override { return QJsonObject(); }
    bool isPublished(const QString&, const QString&) const override { return false; }
    QJsonArray none;
    Bridge bridge{nullptr};
    Paths paths;
    ListFile playLog;
    Torrent torrent{paths};
    // Declared last because members are built in order and this one takes the torrent, the bridge
    // and the paths.
    Playback playback{torrent, bridge, *this, paths};
};

class FuzzSearch : public Search
{
public:
    // The same object is passed twice, once as the command sink and once as the catalogue.
    explicit FuzzSearch(Alone& a)
        : Search(a.bridge, a, a.paths, a, a.playLog, a.playback)
    {
    }
    void feed(const QString& page)
    {
        // The page is put where a reply's body would be, then the handler is called directly, so
        // no request is needed to reach the scraping.
        m_data = page;
        gotSearchResults();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Alone alone;
    static FuzzSearch search(alone);
    // The search outlives each input, so its results and fields are set again before every page.
    search.m_results.init(fuzzScratch() + QStringLiteral("/results"), 1024);
    search.m_results.clear();
    search.m_title = QStringLiteral("MY SHOW");
    search.m_date = QStringLiteral("180715");
    // The input's length picks the form: 101 bytes give the range, 100 bytes the single number.
    search.m_episode = (size & 1) ? QStringLiteral("23-24") : QStringLiteral("7");
    search.m_skipHosts = QStringList{QStringLiteral("skip.example")};
    search.m_auto = false;
    search.feed(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
