#pragma once

#include <QDir>
#include <QTemporaryDir>

// A scratch folder for one fuzzing process, on a memory file system where there is one: the
// code under test saves through QSaveFile and QSettings, which sync to disk on every write, and
// a disk would make each run dozens of times slower.
inline QString fuzzScratch()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/zebo-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/zebo-fuzz-XXXXXX"));
    return dir.path();
}
