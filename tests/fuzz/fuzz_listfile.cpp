// The files of the data folder: list files (play log, cached results) and JSON records
// (programmes, history).
#include "storage/FileUtil.h"
#include "storage/ListFile.h"

#include <QFile>
#include "FuzzTemp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzScratch() + QStringLiteral("/list");
    QFile::remove(path + QStringLiteral(".damaged"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    ListFile list;
    list.init(path, 1000);
    list.load();
    list.find(2, QStringLiteral("0123456789abcdef0123456789abcdef01234567"), -1, QString());
    list.toString();
    list.save();

    const QJsonObject record = loadJson(path);
    record.value(QStringLiteral("seek")).toDouble();
    return 0;
}
