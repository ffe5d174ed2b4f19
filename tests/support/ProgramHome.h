#pragma once

#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariantMap>

// A home of its own for the real program started as a process: its settings file holds this
// test's deployment settings (loopback addresses) and whatever the test adds, and its data,
// single-instance guard and instance socket all live below the temporary folder, so it meets
// no other ZEBO of the machine.
class ProgramHome
{
public:
    QString path() const { return m_home.path(); }
    QString dataDir() const { return m_home.path() + "/data/NORL/ZEBO"; }

    // Writes the profile; settings are keys of the store ("deployment/dataServer", "showHelp").
    void writeProfile(const QVariantMap& settings = {}) const
    {
        QSettings profile(m_home.path() + "/config/NORL/ZEBO.conf", QSettings::IniFormat);
        const QSettings mine;
        for (const QString& key : mine.allKeys())
            if (key.startsWith("deployment/"))
                profile.setValue(key, mine.value(key));
        for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
            profile.setValue(it.key(), it.value());
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.path() + "/config");
        env.insert("XDG_DATA_HOME", m_home.path() + "/data");
        env.insert("XDG_RUNTIME_DIR", m_home.path());
        env.insert("TMPDIR", m_home.path());
        return env;
    }

private:
    QTemporaryDir m_home;
};
