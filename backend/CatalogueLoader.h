#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDate>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

// Decodes a catalogue file and makes its list rows on a thread of its own: at thousands of
// programmes that is a second or more of work, which on the window's thread freezes it.
class CatalogueLoader : public QObject
{
    Q_OBJECT

public:
    explicit CatalogueLoader(QObject* parent = nullptr);
    ~CatalogueLoader() override;

    // Starts decoding the file; loaded() follows on this object's thread. A file that decodes
    // is then copied to saveAs (replacing it) before loaded(), so the saved copy is always the
    // last good catalogue (an empty saveAs copies nothing). False (and nothing started) while an earlier load has not delivered
    // its result yet.
    bool load(const QString& path, quint8 mask, const QString& saveAs);
    // From load() until loaded() has been emitted.
    bool busy() const { return !m_thread.isNull(); }

signals:
    // ok false: the file is not a catalogue (programmes and rows empty). rows: the list rows of
    // the programmes as ProgramFiles::rows() makes them for the day given.
    void loaded(bool ok, const QJsonArray& programmes, const QByteArrayList& rows, const QDate& day);

private:
    QPointer<QThread> m_thread; // cleared once its result is delivered
};
