#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <vector>

// The browse page's rows: the whole catalogue held here, and the rows of the category shown
// picked and ordered here, so that no script on the window's thread walks thousands of
// programmes when the list, its order, its genre or its initials change.
class BrowseList : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, TextRole, HasNewRole, IsFavoriteRole };
    enum Order { ByDate = 0, ByRating = 1, ByTitle = 2 };

    explicit BrowseList(QObject* parent = nullptr);

    // As "BrowseList" in the QML module Zebo.Lists 1.0.
    static void registerType();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_shown.size()); }

    // A JSON array of rows as ProgramFiles::rows makes them, or of whole programmes (their sort
    // keys then worked out here); first starts a new catalogue. Nothing shows until take().
    Q_INVOKABLE void addPart(const QString& json, bool first);
    // The parts added become the catalogue: watched holds "id<TAB>episode" of every episode
    // seen (a programme still on air whose newest episode is not among them is new), favourites
    // the favourite ids. The rows shown stay until the next list().
    Q_INVOKABLE void take(const QStringList& watched, const QStringList& favourites);
    // Lists the catalogue in an order; only the programmes whose genres hold genre (when not
    // empty), or with initialsOnly those whose title's initial consonants hold the picked ones in
    // turn. dateText: each row's text is its newest episode's date, else its rating.
    Q_INVOKABLE void list(int order, const QString& genre, bool initialsOnly, bool dateText);
    Q_INVOKABLE void setInitials(const QStringList& initials);

    // The row shown of a programme, or -1.
    Q_INVOKABLE int rowOf(const QString& id) const;
    // In the title order, the first row whose title sorts at or after letter (a consonant finds
    // the first title that begins with it, or with the next consonant that has one); past the
    // last title, the last row. -1 for an empty list.
    Q_INVOKABLE int rowFrom(const QString& letter) const;
    // A row shown as the delegates see it (id, title, text, hasNew, isFavorite).
    Q_INVOKABLE QVariantMap get(int row) const;
    // A programme of the catalogue (id, title, rating, hasNew, lastEpisode), or an empty map.
    Q_INVOKABLE QVariantMap program(const QString& id) const;
    Q_INVOKABLE void setFavorite(const QString& id, bool on);
    // The programme's newest episode was watched: no longer new. False when episode is not its
    // newest (nothing changes).
    Q_INVOKABLE bool watchedNewest(const QString& id, const QString& episode);

    // The initial consonant of every letter of a title, as the consonant search compares them:
    // a syllable's first consonant, a cluster or compound vowel letter's first part, any other
    // character itself.
    static QString initialsOf(const QString& title);

signals:
    void countChanged();

private:
    struct Row
    {
        QString id, title, rating, time, lastKey, lastEpisode, genres;
        double ratingValue = 0;
        bool ended = false;
        bool hasNew = false;
        bool isFavorite = false;
        std::array<int, 3> rank{{-1, -1, -1}};
        QString initials; // made when the consonant search first needs them
        bool matches = false;
    };
    static Row parse(const QJsonObject& p, const QDate& today);
    // Each order's row indices, from the ranks the rows came with when they agree, else sorted.
    void makeOrders();
    void changed(int index, int role);

    std::vector<Row> m_parts;
    std::vector<Row> m_rows;
    QHash<QString, int> m_index; // id -> index in m_rows (the last of an id)
    std::array<std::vector<int>, 3> m_orders;
    std::vector<int> m_shown; // indices in m_rows
    QHash<int, int> m_shownRow; // index in m_rows -> row shown
    QStringList m_initials;
    int m_order = ByDate;
    bool m_dateText = true;
};
