/*
 * Copies in two passes over the previous store, first the root section's own keys, then its
 * subsections, asking the caller's predicates what to skip. A name already in the target is never
 * overwritten.
 */
#include "KeepUnknown.h"

#include "Arx.h"

void KeepUnknownInSection(TArx &store, const TArx &previous, const QString &root,
                          const std::function<bool(const QString &name)> &isItem,
                          const std::function<bool(const QString &key)> &knownRootKey,
                          const std::function<bool(const QString &key)> &knownItemKey)
{
    if (previous.SectionExists(QString(), root) == 0)
        return;
    // Called just before a copy instead of once at the top, so a section with nothing to carry
    // over is not created.
    const auto ensure = [&store](const QString &parent, const QString &name) {
        if (store.SectionExists(parent, name) == 0)
            store.AddSection(parent, name);
    };
    for (const QString &key : previous.PropertyNames(root).value_or(QStringList())) {
        if (knownRootKey(key))
            continue;
        ensure(QString(), root);
        if (store.PropertyExists(root, key) == 0)
            store.CopyProperty(previous, root, key);
    }
    for (const QString &name : previous.SectionNames(root).value_or(QStringList())) {
        if (!isItem(name)) {
            ensure(QString(), root);
            if (store.SectionExists(root, name) == 0)
                store.CopySection(previous, root, name);
            continue;
        }
        // Items are addressed by dotted path: root "Lines" with name "Line3" gives "Lines.Line3".
        // Below, root is ensured before the item, which needs its parent.
        const QString path = root + QLatin1Char('.') + name;
        for (const QString &key : previous.PropertyNames(path).value_or(QStringList())) {
            if (knownItemKey(key))
                continue;
            ensure(QString(), root);
            ensure(root, name);
            if (store.PropertyExists(path, key) == 0)
                store.CopyProperty(previous, path, key);
        }
    }
}
