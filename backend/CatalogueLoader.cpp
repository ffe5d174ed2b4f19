#include "backend/CatalogueLoader.h"

#include "backend/Catalogue.h"
#include "backend/ProgramFiles.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>

#include <memory>

namespace {

struct Result
{
    bool ok = false;
    QJsonArray programmes;
    QByteArrayList rows;
};

} // namespace

CatalogueLoader::CatalogueLoader(QObject* parent)
    : QObject(parent)
{
}

CatalogueLoader::~CatalogueLoader()
{
    // The thread touches nothing of this object, but it must not outlive the program's end.
    if (m_thread)
        m_thread->wait();
}

bool CatalogueLoader::load(const QString& path, quint8 mask, const QString& saveAs)
{
    if (m_thread)
        return false;
    auto result = std::make_shared<Result>();
    const QDate today = QDate::currentDate();
    QThread* thread = QThread::create([path, mask, saveAs, result, today] {
        // A well-formed list with no programme in it is no catalogue either: shown, it would
        // empty every page, and saved, it would replace the good copy.
        result->ok = Catalogue::decodeFile(path, mask, result->programmes) && !result->programmes.isEmpty();
        if (!result->ok)
            return;
        result->rows = ProgramFiles::rows(result->programmes, today);
        if (saveAs.isEmpty())
            return;
        // Replaced in one rename: a program stopped half-way keeps the last good copy whole.
        QFile source(path);
        QSaveFile copy(saveAs);
        if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly)
            || copy.write(source.readAll()) != source.size() || !copy.commit())
            qWarning() << "CATALOGUE NOT SAVED" << saveAs << copy.errorString();
    });
    m_thread = thread;
    // Queued to this object's thread: the result is taken over where the queue of commands runs.
    connect(thread, &QThread::finished, this, [this, thread, result, today] {
        if (m_thread != thread)
            return;
        m_thread = nullptr;
        // Moved out, so the last copy of the catalogue is the one the receiver keeps.
        const Result r = std::move(*result);
        *result = Result();
        emit loaded(r.ok, r.programmes, r.rows, today);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return true;
}
