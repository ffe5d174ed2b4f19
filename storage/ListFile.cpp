#include "storage/ListFile.h"

#include <QSaveFile>

void ListFile::init(QString path, int max)
{
    m_file.setFileName(path);
    m_max = max;
}

void ListFile::load()
{
    if (!m_file.open(QIODevice::ReadWrite))
        return;
    QByteArray bytes = m_file.readAll();
    m_file.close();

    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // The piece after the last line feed is either empty or an unterminated line: both go.
    lines.removeLast();

    m_entries.clear();
    for (const QString& line : qAsConst(lines))
        m_entries.append(line.split(QLatin1Char('\t')));
}

void ListFile::add(QStringList fields, bool atFront)
{
    if (m_file.open(QIODevice::ReadWrite)) {
        m_file.seek(m_file.size());
        m_file.write((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
        m_file.close();
    }
    if (atFront)
        m_entries.prepend(fields);
    else
        m_entries.append(fields);
}

int ListFile::find(int colA, QString valueA, int colB, QString valueB) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        const QStringList& record = m_entries.at(i);
        if (record.isEmpty() || record.size() <= colA || record.size() <= colB)
            continue;
        if (record.at(colA) == valueA && (colB < 0 || record.at(colB) == valueB))
            return i;
    }
    return -1;
}

QString ListFile::toString() const
{
    QString text;
    for (const QStringList& record : m_entries)
        text += record.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text;
}

bool ListFile::save()
{
    while (m_entries.size() > m_max)
        m_entries.removeFirst();
    // Through a temporary file and a rename: a crash or a full disk half-way must not cost the
    // user the whole log.
    QSaveFile file(m_file.fileName());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = toString().toUtf8();
    // A short write (disk full, size limit) reports no error of its own: check the count.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void ListFile::clear()
{
    if (m_file.open(QIODevice::ReadWrite)) {
        m_file.resize(0);
        m_file.close();
    }
    m_entries.clear();
}
