// Web search results pages, scraped for result links.
#include "search/Search.h"

#include "FuzzTemp.h"

namespace {

class FuzzSearch : public Search
{
public:
    void feed(const QString& page)
    {
        m_data = page;
        gotSearchResults();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzSearch search;
    search.m_results.init(fuzzScratch() + QStringLiteral("/results"), 1024);
    search.m_results.clear();
    search.m_title = QStringLiteral("MY SHOW");
    search.m_date = QStringLiteral("180715");
    search.m_episode = (size & 1) ? QStringLiteral("23-24") : QStringLiteral("7");
    search.m_skipHosts = QStringList{QStringLiteral("skip.example")};
    search.m_auto = false;
    search.feed(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
