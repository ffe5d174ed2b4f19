#pragma once

#include <QFile>
#include <QList>
#include <QStringList>

// Records of text fields kept in memory and in a tab-separated text file, one record per line;
// a field holding a tab or a line break is written percent-encoded behind a marker (ListFile.cpp).
// m_entries is the authority once loaded: owners edit it and call save().
class ListFile
{
public:
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // Loads the records; a damaged file (a NUL byte, or larger than kMaxFileBytes) keeps its
    // readable records and is copied to "<file>.damaged" before anything rewrites it. At most
    // the newest max records are kept.
    void init(QString path, int max);
    void load();
    void add(QStringList fields, bool atFront);
    int find(int colA, QString valueA, int colB, QString valueB) const;
    QString toString() const;
    // Enforces the capacity and replaces the file; false when the new file could not be
    // written, in which case the previous file is left as it was.
    bool save();
    void clear();

    QList<QStringList> m_entries;

private:
    QFile m_file;
    int m_max = 0;
};
