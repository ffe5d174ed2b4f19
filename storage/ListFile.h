#pragma once

#include <QFile>
#include <QList>
#include <QStringList>

// Records of text fields kept in memory and in a tab-separated text file, one record per line.
// m_entries is the authority once loaded: owners edit it and call save().
class ListFile
{
public:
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
