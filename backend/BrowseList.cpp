/*
 * Keeps the programme rows behind a browsing page and shows a sorted, filtered part of them as a
 * Qt list model. addPart() gathers JSON rows aside, take() makes them the current set and builds
 * its orders, and list() then picks what is shown. The orders, the id index and the shown list all
 * hold positions in m_rows, so rows are never moved or removed singly; a new set replaces all of
 * them. After take() nothing is shown until list() runs, and setInitials() likewise changes only
 * the match flags that the next list() reads.
 */
#include "backend/BrowseList.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QQmlEngine>

#include <algorithm>

namespace {

// As the script's parseFloat: the leading number of a text, zero when there is none.
double leadingNumber(const QString& text)
{
    // Only the front of the text counts: "87.5%" gives 87.5 and "-" gives 0. The match may include
    // leading blanks, hence the trim before conversion.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

bool dateBefore(const QString& keyA, const QString& timeA, const QString& keyB, const QString& timeB)
{
    // Newest first, by plain text comparison. The time decides only between equal keys, and full
    // equality returns false, as a sort's strict ordering requires.
    if (keyA != keyB)
        return keyA > keyB;
    return timeA > timeB;
}

} // namespace

BrowseList::BrowseList(QObject* parent)
    : QAbstractListModel(parent)
{
}

void BrowseList::registerType()
{
    // Must run before any QML that imports Zebo.Lists 1.0 is loaded.
    qmlRegisterType<BrowseList>("Zebo.Lists", 1, 0, "BrowseList");
}

int BrowseList::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent answers zero.
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> BrowseList::roleNames() const
{
    return {{IdRole, "id"}, {TitleRole, "title"}, {TextRole, "text"}, {HasNewRole, "hasNew"}, {IsFavoriteRole, "isFavorite"}};
}

QVariant BrowseList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return QVariant();
    // Two steps: the view's row gives a position in m_rows through m_shown, and that gives the
    // programme.
    const Row& r = m_rows[size_t(m_shown[size_t(index.row())])];
    switch (role) {
    case IdRole:
        return r.id;
    case TitleRole:
        return r.title;
    case TextRole:
        // Drops the first two characters of the key, so "2024-05-01" reads "24-05-01"; an empty
        // key stays empty.
        if (m_dateText)
            return r.lastKey.mid(2);
        return r.rating.isEmpty() ? QStringLiteral("-") : QString(r.rating + QLatin1Char('%'));
    case HasNewRole:
        return r.hasNew;
    case IsFavoriteRole:
        return r.isFavorite;
    default:
        return QVariant();
    }
}

BrowseList::Row BrowseList::parse(const QJsonObject& p, const QDate& today)
{
    Row r;
    r.id = p.value(QLatin1String("id")).toString();
    r.title = p.value(QLatin1String("title")).toString();
    r.rating = p.value(QLatin1String("rating")).toString();
    r.time = p.value(QLatin1String("time")).toString();
    const QJsonObject episode = p.value(QLatin1String("episode")).toObject();
    // A row from the back end names its newest episode; a whole programme has its dates, which
    // sort as texts.
    const QJsonValue lastKey = p.value(QLatin1String("lastKey"));
    // QJsonObject keeps its keys sorted, so the last one is the newest date. The empty check
    // matters because last() may not be called on an empty list.
    r.lastKey = lastKey.isString() ? lastKey.toString() : (episode.isEmpty() ? QString() : episode.keys().last());
    const QJsonValue lastEpisode = p.value(QLatin1String("lastEpisode"));
    // Going through a variant lets an episode given as a number become text too, which the
    // comparisons in take() and watchedNewest() need.
    r.lastEpisode = lastEpisode.isUndefined() ? episode.value(r.lastKey).toString() : lastEpisode.toVariant().toString();
    const QJsonValue ratingValue = p.value(QLatin1String("ratingValue"));
    r.ratingValue = ratingValue.isDouble() ? ratingValue.toDouble() : leadingNumber(r.rating);
    r.ended = !p.value(QLatin1String("end")).toString().isEmpty();
    const QJsonValue genres = p.value(QLatin1String("genres"));
    // A ready genre text is taken as it is. Otherwise it is built here, with the ended and new
    // marks appended as extra genres that list() can filter by.
    if (genres.isString()) {
        r.genres = genres.toString();
    } else {
        r.genres = p.value(QLatin1String("genre")).toString();
        if (r.ended)
            r.genres += QStringLiteral("/완결");
        const QStringList begin = p.value(QLatin1String("begin")).toString().split(QLatin1Char('-'));
        const QDate began = begin.size() == 3 ? QDate(begin.at(0).toInt(), begin.at(1).toInt(), begin.at(2).toInt()) : QDate();
        // Begun 27 days ago still counts as new, 28 days ago no longer does. A date still to come
        // gives a negative count and so counts as new as well.
        if (began.isValid() && began.daysTo(today) < 4 * 7)
            r.genres += QStringLiteral("/신작");
    }
    // The sequence of these names must match the order numbers, since makeOrders() reads
    // rank[order].
    static const char* const ranks[] = {"dateRank", "ratingRank", "titleRank"};
    for (int k = 0; k < 3; ++k) {
        const QJsonValue v = p.value(QLatin1String(ranks[k]));
        // A missing or non-integer rank becomes -1, which makes makeOrders() sort that order
        // itself.
        r.rank[size_t(k)] = v.isDouble() ? v.toInt(-1) : -1;
    }
    return r;
}

void BrowseList::addPart(const QString& json, bool first)
{
    // Drops what an earlier, untaken load left behind. The rows on show are untouched until
    // take().
    if (first)
        m_parts.clear();
    // Text that is not a JSON array yields an empty array and adds nothing.
    const QJsonArray rows = QJsonDocument::fromJson(json.toUtf8()).array();
    const QDate today = QDate::currentDate();
    m_parts.reserve(m_parts.size() + size_t(rows.size()));
    for (const QJsonValue& v : rows) {
        const QJsonObject p = v.toObject();
        if (!p.value(QLatin1String("id")).toString().isEmpty())
            m_parts.push_back(parse(p, today));
    }
}

void BrowseList::take(const QStringList& watched, const QStringList& favourites)
{
    const QSet<QString> seen(watched.cbegin(), watched.cend());
    const QSet<QString> liked(favourites.cbegin(), favourites.cend());
    beginResetModel();
    m_rows = std::move(m_parts);
    m_parts.clear();
    m_index.clear();
    m_index.reserve(int(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row& r = m_rows[i];
        // Watched entries are the id, a tab and the episode, so only having seen the newest
        // episode clears the mark. An ended programme never gets it.
        r.hasNew = !r.ended && !seen.contains(r.id + QLatin1Char('\t') + r.lastEpisode);
        r.isFavorite = liked.contains(r.id);
        // If an id occurs twice, the later row is the one found by id.
        m_index.insert(r.id, int(i));
    }
    // Needs m_rows complete, since the orders are lists of positions in it.
    makeOrders();
    // Applies the initials picked earlier to the new rows, whose match flags have not been worked
    // out yet.
    setInitials(m_initials);
    m_shown.clear();
    m_shownRow.clear();
    endResetModel();
    emit countChanged();
}

void BrowseList::makeOrders()
{
    const int n = int(m_rows.size());
    const auto before = [this](int order) {
        return [this, order](int a, int b) {
            const Row& x = m_rows[size_t(a)];
            const Row& y = m_rows[size_t(b)];
            if (order == ByDate)
                return dateBefore(x.lastKey, x.time, y.lastKey, y.time);
            return x.ratingValue > y.ratingValue;
        };
    };
    for (int order = 0; order < 3; ++order) {
        std::vector<int>& list = m_orders[size_t(order)];
        list.assign(size_t(n), -1);
        bool ranked = true;
        for (int i = 0; i < n && ranked; ++i) {
            const int r = m_rows[size_t(i)].rank[size_t(order)];
            // Each rank must be in range and its slot still free; n rows passing this fill all n
            // slots. Ranks 2, 0, 1 for rows 0, 1, 2 give the list 1, 2, 0.
            ranked = r >= 0 && r < n && list[size_t(r)] < 0;
            if (ranked)
                list[size_t(r)] = i;
        }
        // The title order is the collator's alone; the others must agree with their keys.
        if (ranked && order != ByTitle) {
            const auto less = before(order);
            // Comparing neighbours is enough to prove the list sorted. Equal keys pass in either
            // sequence.
            for (int k = 1; k < n && ranked; ++k)
                ranked = !less(list[size_t(k)], list[size_t(k - 1)]);
        }
        if (ranked)
            continue;
        // Overwrites whatever a rejected ranking left. Starting from arrival order, the stable
        // sort keeps ties in that order.
        for (int i = 0; i < n; ++i)
            list[size_t(i)] = i;
        if (order == ByTitle) {
            QCollator collator{QLocale(QLocale::Korean, QLocale::SouthKorea)};
            // Digits compare as numbers, so "2" comes before "10".
            collator.setNumericMode(true);
            std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
                return collator.compare(m_rows[size_t(a)].title, m_rows[size_t(b)].title) < 0;
            });
        } else {
            std::stable_sort(list.begin(), list.end(), before(order));
        }
    }
}

void BrowseList::setInitials(const QStringList& initials)
{
    m_initials = initials;
    for (Row& r : m_rows) {
        // With nothing picked no row matches, so list() with initialsOnly shows nothing.
        r.matches = !initials.isEmpty();
        if (!r.matches)
            continue;
        // Worked out once per row, at the first pick that needs it.
        if (r.initials.isNull())
            r.initials = initialsOf(r.title);
        int at = 0;
        for (const QString& picked : initials) {
            // The picks must occur in sequence but not side by side. In "나의 아저씨", whose initials
            // are "ㄴㅇ ㅇㅈㅆ", ㄴ then ㅈ is found at 0 and 4, while ㅈ then ㄴ fails. Only the first
            // character of a pick counts, and an empty pick fails the row.
            const int found = picked.isEmpty() ? -1 : r.initials.indexOf(picked.at(0), at);
            if (found < 0) {
                r.matches = false;
                break;
            }
            at = found + 1;
        }
    }
}

void BrowseList::list(int order, const QString& genre, bool initialsOnly, bool dateText)
{
    const std::vector<int>& from = m_orders[size_t(qBound(0, order, 2))];
    beginResetModel();
    m_order = qBound(0, order, 2);
    m_dateText = dateText;
    m_shown.clear();
    m_shownRow.clear();
    for (const int i : from) {
        const Row& r = m_rows[size_t(i)];
        // With initialsOnly the genre is ignored. Otherwise the genre is looked for as a
        // substring, and an empty one lets every row through.
        if (initialsOnly ? !r.matches : (!genre.isEmpty() && !r.genres.contains(genre)))
            continue;
        // The size before the push is the row this programme is about to get.
        m_shownRow.insert(i, int(m_shown.size()));
        m_shown.push_back(i);
    }
    endResetModel();
    emit countChanged();
}

int BrowseList::rowOf(const QString& id) const
{
    const auto it = m_index.constFind(id);
    // Answers -1 both for an unknown id and for a programme the current filter hides.
    return it == m_index.cend() ? -1 : m_shownRow.value(*it, -1);
}

int BrowseList::rowFrom(const QString& letter) const
{
    if (m_shown.empty())
        return -1;
    if (m_order != ByTitle)
        return 0;
    // The rows are in the collator's order, so a compatibility consonant (ㄴ) sorts before every
    // syllable that begins with it (나) and after those of the consonant before it.
    QCollator collator{QLocale(QLocale::Korean, QLocale::SouthKorea)};
    // The binary search works only if this collator is set up as the one in makeOrders(), and if
    // ranks supplied for the title order follow the same collation.
    collator.setNumericMode(true);
    const auto at = std::lower_bound(m_shown.cbegin(), m_shown.cend(), letter, [&](int i, const QString& key) {
        return collator.compare(m_rows[size_t(i)].title, key) < 0;
    });
    // A letter after every title leads to the last row.
    return at == m_shown.cend() ? count() - 1 : int(at - m_shown.cbegin());
}

QVariantMap BrowseList::get(int row) const
{
    if (row < 0 || row >= count())
        return QVariantMap();
    // Read through data(), so the text follows the date or rating choice of the last list() call.
    const QModelIndex at = index(row);
    QVariantMap out;
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        out.insert(QString::fromLatin1(it.value()), data(at, it.key()));
    return out;
}

QVariantMap BrowseList::program(const QString& id) const
{
    // Looks among all rows, so a programme hidden by the filter is found too.
    const auto it = m_index.constFind(id);
    if (it == m_index.cend())
        return QVariantMap();
    const Row& r = m_rows[size_t(*it)];
    return {{QStringLiteral("id"), r.id}, {QStringLiteral("title"), r.title}, {QStringLiteral("rating"), r.rating},
            {QStringLiteral("hasNew"), r.hasNew}, {QStringLiteral("lastEpisode"), r.lastEpisode}};
}

void BrowseList::changed(int index, int role)
{
    // The argument is a position in m_rows, not a view row; a hidden programme needs no signal. It
    // also shadows the model's index(), hence the explicit this below.
    const int row = m_shownRow.value(index, -1);
    if (row >= 0)
        emit dataChanged(this->index(row), this->index(row), {role});
}

void BrowseList::setFavorite(const QString& id, bool on)
{
    const auto it = m_index.constFind(id);
    if (it == m_index.cend() || m_rows[size_t(*it)].isFavorite == on)
        return;
    m_rows[size_t(*it)].isFavorite = on;
    changed(*it, IsFavoriteRole);
}

bool BrowseList::watchedNewest(const QString& id, const QString& episode)
{
    const auto it = m_index.constFind(id);
    if (it == m_index.cend() || m_rows[size_t(*it)].lastEpisode != episode)
        return false;
    // The answer tells whether the episode is the newest one, so it is true even when the mark was
    // already gone.
    if (m_rows[size_t(*it)].hasNew) {
        m_rows[size_t(*it)].hasNew = false;
        changed(*it, HasNewRole);
    }
    return true;
}

QString BrowseList::initialsOf(const QString& title)
{
    static const char16_t cho[] = u"ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ";
    // Cluster consonant letters and compound vowel letters written alone, by their first part.
    static const QHash<QChar, QChar> firstPart{
        {QChar(u'ㄳ'), QChar(u'ㄱ')}, {QChar(u'ㄵ'), QChar(u'ㄴ')}, {QChar(u'ㄶ'), QChar(u'ㄴ')}, {QChar(u'ㄺ'), QChar(u'ㄹ')},
        {QChar(u'ㄻ'), QChar(u'ㄹ')}, {QChar(u'ㄼ'), QChar(u'ㄹ')}, {QChar(u'ㄽ'), QChar(u'ㄹ')}, {QChar(u'ㄾ'), QChar(u'ㄹ')},
        {QChar(u'ㄿ'), QChar(u'ㄹ')}, {QChar(u'ㅀ'), QChar(u'ㄹ')}, {QChar(u'ㅄ'), QChar(u'ㅂ')}, {QChar(u'ㅘ'), QChar(u'ㅗ')},
        {QChar(u'ㅙ'), QChar(u'ㅗ')}, {QChar(u'ㅚ'), QChar(u'ㅗ')}, {QChar(u'ㅝ'), QChar(u'ㅜ')}, {QChar(u'ㅞ'), QChar(u'ㅜ')},
        {QChar(u'ㅟ'), QChar(u'ㅜ')}, {QChar(u'ㅢ'), QChar(u'ㅡ')}};
    QString out;
    out.reserve(title.size());
    for (const QChar c : title) {
        const char16_t u = c.unicode();
        // Unicode lays out Hangul syllables by initial, in blocks of 21 vowels times 28 finals,
        // 588 in all. 나 is 1176 past the start, and 1176 / 588 = 2 picks ㄴ. Characters outside the
        // range go through the table or stay as they are, so the result has one character for each
        // of the title's.
        if (u >= 0xAC00 && u <= 0xD7A3)
            out += QChar(cho[(u - 0xAC00) / (21 * 28)]);
        else
            out += firstPart.value(c, c);
    }
    return out;
}
