/*
 * Reaches objects of the running QML scene by object name and reads, writes or invokes them by
 * strings. Each public call goes through find, which walks the engine's root objects afresh, so no
 * pointer is kept that could dangle when the scene changes. A name that matches nothing ends the
 * call quietly.
 */
#include "bridge/Bridge.h"

#include <QMetaObject>
#include <QQmlApplicationEngine>

namespace {

// Depth first, each object before its children: the first object of that name met on the way
// down wins, whatever its depth.
QObject* findDepthFirst(QObject* object, const QString& name)
{
    if (object->objectName() == name)
        return object;
    // children() follows QObject ownership, not visual nesting, so an item shown under another
    // parent is still found below its owner.
    for (QObject* child : object->children()) {
        if (QObject* found = findDepthFirst(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

Bridge::Bridge(QQmlApplicationEngine* engine)
    : m_engine(engine)
{
}

QObject* Bridge::find(const QString& name) const
{
    if (!m_engine)
        return nullptr;
    // Roots are searched in the engine's order, so a match under an earlier root hides one under a
    // later root.
    const QList<QObject*> roots = m_engine->rootObjects();
    for (QObject* root : roots) {
        if (!root)
            continue;
        if (QObject* found = findDepthFirst(root, name))
            return found;
    }
    return nullptr;
}

QVariant Bridge::getProperty(const QString& name, const QString& property) const
{
    QObject* object = find(name);
    // An invalid QVariant means either that no object has the name or that the object lacks the
    // property.
    return object ? object->property(property.toUtf8().constData()) : QVariant();
}

bool Bridge::setProperty(const QString& name, const QString& property, const QVariant& value) const
{
    QObject* object = find(name);
    // Qt also returns false for an undeclared property, yet stores the value as a dynamic one, so
    // false does not prove nothing changed.
    return object && object->setProperty(property.toUtf8().constData(), value);
}

void Bridge::callMethod(const QString& name, const QString& method) const
{
    // AutoConnection runs the method before returning when the object lives in the calling thread,
    // and otherwise queues it there.
    if (QObject* object = find(name))
        QMetaObject::invokeMethod(object, method.toUtf8().constData(), Qt::AutoConnection);
}

void Bridge::callMethod(const QString& name, const QString& method, const QVariant& a) const
{
    // Untyped QML function parameters are exposed as QVariant, so the argument is passed under
    // that type for the signature to match.
    if (QObject* object = find(name))
        QMetaObject::invokeMethod(object, method.toUtf8().constData(), Qt::AutoConnection,
                                  Q_ARG(QVariant, a));
}

void Bridge::callMethod(const QString& name, const QString& method, const QVariant& a, const QVariant& b) const
{
    if (QObject* object = find(name))
        QMetaObject::invokeMethod(object, method.toUtf8().constData(), Qt::AutoConnection,
                                  Q_ARG(QVariant, a), Q_ARG(QVariant, b));
}

void Bridge::callMethod(const QString& name, const QString& method, const QVariant& a, const QVariant& b,
                        const QVariant& c) const
{
    if (QObject* object = find(name))
        QMetaObject::invokeMethod(object, method.toUtf8().constData(), Qt::AutoConnection,
                                  Q_ARG(QVariant, a), Q_ARG(QVariant, b), Q_ARG(QVariant, c));
}

void Bridge::callMethod(const QString& name, const QString& method, const QVariant& a, const QVariant& b,
                        const QVariant& c, const QVariant& d) const
{
    if (QObject* object = find(name))
        QMetaObject::invokeMethod(object, method.toUtf8().constData(), Qt::AutoConnection,
                                  Q_ARG(QVariant, a), Q_ARG(QVariant, b), Q_ARG(QVariant, c), Q_ARG(QVariant, d));
}
