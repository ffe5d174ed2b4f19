#pragma once

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

// Small file and text helpers shared by the back end's services. None of them reports an
// error: failures show as empty results.

// QJsonDocument::fromJson for text from outside. Qt 5.15's parser keeps the last of a member
// named twice in one object and never frees an earlier value that is an object or an array, so
// a text with such a member is refused before parsing (IllegalValue, at the repeated name).
QJsonDocument parseJson(const QByteArray& text, QJsonParseError* error = nullptr);
QJsonObject loadJson(QString path);
void saveJson(QJsonObject object, QString path);

// Appends the files of the tree below dir (depth first, in directory order, hidden entries
// skipped) to files; returns how many lie directly in dir. Symbolic links are neither listed
// nor followed.
int listFiles(QString dir, QList<QFileInfo>& files);
// Deletes the tree; a symbolic link inside it (or the path itself, if a link) is removed as a
// link, never what it points to.
bool removeDir(QString const& path);

// Exactly 40 hexadecimal digits, either case: an info-hash that may become a file name.
bool isHash(const QString& s);

// The 40-hex-digit directory that path lies in, searching upwards until the boundary (the
// cache directory).
QString findHashFromPath(QString path, const QString& boundary);

// Lower-case hexadecimal text of a 20-byte digest.
QString hashToHex(const QByteArray& digest);

QString extract(QString text, int& pos, QString start, QString from, QString to);
QString remove(QString text, QString chars);

// JSON string literal of s, with the standard escapes.
QString jsonString(const QString& s);
