#include "storage/ListFile.h"

#include <QDebug>
#include <QSaveFile>
#include <QUrl>

namespace {

// Marks a field written percent-encoded: one that holds a tab or a line break (a file name may),
// which would otherwise split its record. Files of earlier versions never start a field with it,
// so they read as they always did, and a field without those characters is written as is.
constexpr QChar kEncoded(0x01);

QString encodeField(const QString& field)
{
    if (!field.contains(QLatin1Char('\t')) && !field.contains(QLatin1Char('\n')) && !field.startsWith(kEncoded))
        return field;
    return kEncoded + QString::fromLatin1(QUrl::toPercentEncoding(field));
}

QString decodeField(const QString& field)
{
    if (!field.startsWith(kEncoded))
        return field;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field.mid(1).toLatin1()));
}

QString joinRecord(const QStringList& fields)
{
    QStringList encoded;
    encoded.reserve(fields.size());
    for (const QString& field : fields)
        encoded << encodeField(field);
    return encoded.join(QLatin1Char('\t'));
}

} // namespace

void ListFile::init(QString path, int max)
{
    m_file.setFileName(path);
    m_max = max;
}

void ListFile::load()
{
    // A missing file is made empty; one that exists is read only, so a file that cannot be
    // written (a read-only data folder) is still the user's list, and a later save does not
    // replace it with an empty one.
    if (!m_file.open(m_file.exists() ? QIODevice::ReadOnly : QIODevice::ReadWrite))
        return;
    // Far beyond any real list; a larger file is read up to this much and treated as damaged.
    // Read as much as the file holds: read(max) would reserve the whole bound up front.
    const bool cut = m_file.size() > kMaxFileBytes;
    QByteArray bytes = m_file.read(qMin(m_file.size(), kMaxFileBytes));
    m_file.close();

    QList<QByteArray> lines = bytes.split('\n');
    // The piece after the last line feed is either empty or an unterminated line: both go.
    lines.removeLast();

    m_entries.clear();
    bool damaged = cut;
    for (const QByteArray& line : qAsConst(lines)) {
        // A record with a NUL in it is unreadable; the records around it are kept.
        if (line.contains('\0')) {
            damaged = true;
            continue;
        }
        QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        for (QString& field : fields)
            field = decodeField(field);
        m_entries.append(fields);
    }
    // The oldest records go first, as save() would drop them.
    if (m_max > 0 && m_entries.size() > m_max)
        m_entries.erase(m_entries.begin(), m_entries.begin() + (m_entries.size() - m_max));

    // The next save rewrites the file from the readable records: the damaged original is kept
    // beside it first, so nothing the user had is lost.
    if (damaged) {
        QString copy = m_file.fileName() + QStringLiteral(".damaged");
        for (int i = 1; QFile::exists(copy); ++i)
            copy = m_file.fileName() + QStringLiteral(".damaged.") + QString::number(i);
        QFile::copy(m_file.fileName(), copy);
        qWarning().noquote() << "damaged list file" << m_file.fileName() << "kept as" << copy;
    }
}

void ListFile::add(QStringList fields, bool atFront)
{
    if (m_file.open(QIODevice::ReadWrite)) {
        m_file.seek(m_file.size());
        m_file.write((joinRecord(fields) + QLatin1Char('\n')).toUtf8());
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
        text += joinRecord(record) + QLatin1Char('\n');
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
