#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The catalogue as the services read it: the programmes of the newest catalogue, one
// programme's saved record, and which torrents the data server published itself.
class CatalogueView
{
public:
    virtual const QJsonArray& programmes() const = 0;
    // Empty for an id that names no programme.
    virtual QJsonObject program(const QString& id) = 0;
    // The catalogue, the upgrade, or an episode the catalogue lists (under programme id when
    // one is given, else under any).
    virtual bool isPublished(const QString& hash, const QString& id = QString()) const = 0;

protected:
    ~CatalogueView() = default;
};
