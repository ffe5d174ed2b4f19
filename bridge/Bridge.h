#pragma once

#include <QString>
#include <QVariant>

class QObject;
class QQmlApplicationEngine;

// The interface as the back end and its services see it: objects of the scene found by their
// object names, their properties read and written, their methods called. Without an engine
// (tools, some tests) every call finds nothing and does nothing.
class Bridge
{
public:
    explicit Bridge(QQmlApplicationEngine* engine);

    QQmlApplicationEngine* engine() const { return m_engine; }

    QObject* find(const QString& name) const;
    QVariant getProperty(const QString& name, const QString& property) const;
    bool setProperty(const QString& name, const QString& property, const QVariant& value) const;
    void callMethod(const QString& name, const QString& method) const;
    void callMethod(const QString& name, const QString& method, const QVariant& a) const;
    void callMethod(const QString& name, const QString& method, const QVariant& a, const QVariant& b) const;
    void callMethod(const QString& name, const QString& method, const QVariant& a, const QVariant& b,
                    const QVariant& c) const;
    void callMethod(const QString& name, const QString& method, const QVariant& a, const QVariant& b,
                    const QVariant& c, const QVariant& d) const;

private:
    QQmlApplicationEngine* m_engine;
};
