#include "backend/Catalogue.h"
#include "storage/FileUtil.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <zlib.h>

#include <cstddef>
#include <memory>

namespace {

// The stream's state and window, taken from memory this side owns and frees on every path,
// not from zlib's own allocations: the sanitizers' leak check leaves out what zlib allocates
// (Qt Network's HTTP thread leaves inflate streams of cut bodies unended, and Qt's frames there
// have no names to tell them apart), so no allocation of ours may happen beneath zlib's.
class InflateArena
{
public:
    static voidpf allocate(voidpf opaque, uInt items, uInt size)
    {
        auto* arena = static_cast<InflateArena*>(opaque);
        const size_t bytes = (size_t(items) * size + kAlign - 1) / kAlign * kAlign;
        if (size != 0 && items > kBytes / size)
            return Z_NULL;
        if (bytes > kBytes - arena->m_used)
            return Z_NULL; // zlib answers Z_MEM_ERROR
        void* p = arena->m_bytes.get() + arena->m_used;
        arena->m_used += bytes;
        return p;
    }
    static void release(voidpf, voidpf) {}

private:
    // The state (about 7 KiB) and the largest window (32 KiB), with room to spare.
    static constexpr size_t kBytes = 64 * 1024;
    static constexpr size_t kAlign = alignof(std::max_align_t);
    std::unique_ptr<char[]> m_bytes{new char[kBytes]};
    size_t m_used = 0;
};

} // namespace

bool Catalogue::inflate(const QByteArray& compressed, qint64 limit, const std::function<bool(const char*, int)>& sink)
{
    // The first four bytes are qCompress's length header: qUncompress allocates by it, so a
    // forged header costs memory before a byte is inflated. Here it is skipped, and the output
    // is handed on as the stream really produces it.
    if (compressed.size() <= 4)
        return false;
    InflateArena arena;
    z_stream stream{};
    stream.zalloc = &InflateArena::allocate;
    stream.zfree = &InflateArena::release;
    stream.opaque = &arena;
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData() + 4));
    stream.avail_in = uInt(compressed.size() - 4);
    qint64 total = 0;
    char buffer[65536];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = ::inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        const int produced = int(sizeof buffer - stream.avail_out);
        total += produced;
        if (total > limit)
            qWarning() << "CATALOGUE INFLATES TOO FAR" << compressed.size() << "bytes past" << limit;
        if (total > limit || (produced > 0 && !sink(buffer, produced))) {
            result = Z_DATA_ERROR;
            break;
        }
        // No input left and no progress: the stream is cut short.
        if (result == Z_OK && stream.avail_in == 0 && produced == 0)
            break;
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

namespace {

// Cuts the text of a JSON array into the texts of its elements as the bytes arrive, so that
// the inflated catalogue (ten times its compressed size) is never held whole beside its parse.
// Each element is then parsed by the real parser: the splitter only tracks nesting and strings,
// and anything it lets through that is not JSON fails there.
class ArraySplitter
{
public:
    // False as soon as the text cannot be one JSON array.
    bool feed(const char* data, int size, const std::function<bool(const QByteArray&)>& element)
    {
        m_pending.append(data, size);
        const char* text = m_pending.constData();
        const int end = m_pending.size();
        int i = m_scan;
        for (; i < end; ++i) {
            const char c = text[i];
            if (m_state == After) {
                if (!isSpace(c))
                    return false;
                continue;
            }
            if (m_state == Before) {
                if (c == '[') {
                    m_state = First;
                    m_start = i + 1;
                } else if (!isSpace(c) && !isBom(i)) {
                    return false;
                }
                continue;
            }
            if (m_inString) {
                if (m_escape)
                    m_escape = false;
                else if (c == '\\')
                    m_escape = true;
                else if (c == '"')
                    m_inString = false;
                continue;
            }
            switch (c) {
            case '"':
                m_inString = true;
                break;
            case '{':
            case '[':
                ++m_depth;
                break;
            case '}':
                if (--m_depth < 0)
                    return false;
                break;
            case ']':
                if (m_depth > 0) {
                    --m_depth;
                    break;
                }
                // The closing bracket: "[]" holds nothing, any other array ends with an element.
                if (m_state == First && blank(m_start, i)) {
                    m_state = After;
                    break;
                }
                if (!take(m_start, i, element))
                    return false;
                m_state = After;
                break;
            case ',':
                if (m_depth > 0)
                    break;
                if (!take(m_start, i, element))
                    return false;
                m_state = Next;
                m_start = i + 1;
                break;
            default:
                break;
            }
        }
        // Only the element being read stays.
        const int keep = (m_state == First || m_state == Next) ? m_start : end;
        m_pending.remove(0, keep);
        m_start -= keep;
        m_scan = end - keep;
        // An element is held whole until it ends: one that never does must not take the memory.
        if (m_pending.size() > Catalogue::kMaxProgrammeBytes) {
            qWarning() << "CATALOGUE ENTRY TOO LARGE" << m_pending.size();
            return false;
        }
        return true;
    }
    bool complete() const { return m_state == After; }

private:
    enum State { Before, First, Next, After };

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    // A UTF-8 byte order mark before the array, as the parser of whole documents accepts.
    bool isBom(int i) const
    {
        static const char bom[] = "\xef\xbb\xbf";
        return i < 3 && m_pending.startsWith(bom);
    }
    bool blank(int from, int to) const
    {
        for (int k = from; k < to; ++k)
            if (!isSpace(m_pending.at(k)))
                return false;
        return true;
    }
    bool take(int from, int to, const std::function<bool(const QByteArray&)>& element) const
    {
        if (blank(from, to))
            return false; // "[,", ",," or ",]"
        return element(QByteArray::fromRawData(m_pending.constData() + from, to - from));
    }

    QByteArray m_pending;
    State m_state = Before;
    int m_scan = 0;
    int m_start = 0;
    int m_depth = 0;
    bool m_inString = false;
    bool m_escape = false;
};

} // namespace

namespace {

// A date-keyed map within the bounds of one programme: its newest kMaxEpisodes dates (keys sort
// as dates), without texts longer than kMaxTextChars and with at most a few files per date.
QJsonObject boundedMap(const QJsonObject& map, const QString& id, const QString& name)
{
    static constexpr int kMaxFilesPerDate = 64;
    QJsonObject out = map;
    int dropped = 0;
    while (out.size() > Catalogue::kMaxEpisodes) {
        out.erase(out.begin());
        ++dropped;
    }
    for (auto it = out.begin(); it != out.end();) {
        const QJsonValue v = it.value();
        if (v.isString() && v.toString().size() > Catalogue::kMaxTextChars) {
            it = out.erase(it);
            ++dropped;
            continue;
        }
        if (v.isArray() && v.toArray().size() > kMaxFilesPerDate) {
            QJsonArray files = v.toArray();
            while (files.size() > kMaxFilesPerDate)
                files.removeLast();
            it.value() = files;
            ++dropped;
        }
        ++it;
    }
    if (dropped > 0)
        qWarning() << "CATALOGUE ENTRY TRIMMED" << id << name << dropped;
    return out;
}

} // namespace

bool Catalogue::sanitize(const QJsonValue& value, QJsonObject& programme)
{
    static const char* const texts[] = {"id", "title", "banner", "time", "begin", "end", "rating", "genre"};
    static const char* const maps[] = {"episode", "synopsis", "hash"};
    if (!value.isObject())
        return false;
    QJsonObject p = value.toObject();
    for (const char* key : texts) {
        const QString k = QLatin1String(key);
        if (p.contains(k) && !p.value(k).isString())
            p.remove(k);
    }
    for (auto it = p.begin(); it != p.end();) {
        if (it.value().isString() && it.value().toString().size() > kMaxTextChars) {
            qWarning() << "CATALOGUE FIELD DROPPED" << it.key() << it.value().toString().size();
            it = p.erase(it);
        } else {
            ++it;
        }
    }
    const QString id = p.value(QStringLiteral("id")).toString();
    for (const char* key : maps) {
        const QString k = QLatin1String(key);
        if (p.contains(k) && !p.value(k).isObject())
            p.remove(k);
        else if (p.contains(k))
            p.insert(k, boundedMap(p.value(k).toObject(), id, k));
    }
    // "day" is a text, or two texts for a range.
    const QJsonValue day = p.value(QStringLiteral("day"));
    if (!day.isUndefined() && !day.isString()) {
        const QJsonArray range = day.toArray();
        if (!day.isArray() || range.size() != 2 || !range.at(0).isString() || !range.at(1).isString())
            p.remove(QStringLiteral("day"));
    }
    if (id.isEmpty())
        return false;
    programme = p;
    return true;
}

bool Catalogue::decode(const QByteArray& masked, quint8 mask, QJsonArray& programmes)
{
    QByteArray bytes = masked;
    for (char& c : bytes)
        c ^= char(mask);
    // Element by element as the text inflates: the whole text and its whole parse never
    // coexist, which at thousands of programmes is the larger part of the memory a load takes.
    ArraySplitter splitter;
    QJsonArray out;
    const auto element = [&out](const QByteArray& text) {
        QJsonParseError error;
        QJsonValue value;
        if (text.startsWith('{')) {
            const QJsonDocument document = parseJson(text, &error);
            value = document.object();
        } else {
            // The parser takes only objects and arrays whole: anything else is parsed wrapped.
            const QJsonDocument document = parseJson('[' + text + ']', &error);
            value = document.array().at(0);
        }
        if (error.error != QJsonParseError::NoError)
            return false;
        QJsonObject p;
        if (sanitize(value, p))
            out.append(p);
        return true;
    };
    const bool ok = inflate(bytes, inflateLimit(bytes.size()),
                            [&](const char* data, int size) { return splitter.feed(data, size, element); });
    if (!ok || !splitter.complete())
        return false;
    programmes = out;
    return true;
}

bool Catalogue::decodeFile(const QString& path, quint8 mask, QJsonArray& programmes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return false;
    return decode(file.readAll(), mask, programmes);
}
