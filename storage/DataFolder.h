#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

struct Paths;

// Whether the profile's data folder (and the folders in it the program writes) can be written.
// Checked at start; while it cannot, checked again every few seconds until it can, so the user
// is told as long as it lasts and what waited in memory is written as soon as it may be.
class DataFolder : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPollMs = 3000;

    explicit DataFolder(const Paths& paths, QObject* parent = nullptr);

    // Checks now; changed() when the answer is not the last one.
    bool check();
    bool writable() const { return m_writable; }
    // The first folder found that cannot be written (empty while all can).
    QString blocked() const { return m_blocked; }

signals:
    void changed(bool writable);

private:
    const Paths& m_paths;
    QTimer m_poll;
    bool m_writable = true;
    QString m_blocked;
};
