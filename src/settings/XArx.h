#pragma once
// Typed access to the property bag: reads that fall back to a default and store
// it, writes that add what is missing, sections created along a dotted path, and
// an optional error callback.

#include "Arx.h"

#include <functional>

class TXArx : public TArx
{
public:
    // Receives the store and a message; reads and SetXml report through it
    // instead of raising.
    using TErrorEvent = std::function<void(TXArx *, const QString &)>;

    explicit TXArx(const QString &name = QString());

    TErrorEvent OnError;

    QString GetXml() const;
    // An empty text empties the bag; any other replaces it. A rejected text
    // changes nothing and goes to OnError as "ArxXml error for <name>"; nothing
    // leaves this call.
    void SetXml(const QString &text);

    // Creates every missing section along path, one level at a time. Raises
    // ArxError for a path with an empty name in it.
    void EnsurePath(const QString &path);

    // The stored value, or default: a missing property is added with default
    // (its sections created first). Never raises: failures go to OnError as
    // "Error reading <type> <path>.<name>" and give default. A property stored
    // with another type converts only where the value is exact (see TArx).
    bool ReadBool(const QString &path, const QString &name, bool defaultValue);
    qint32 ReadInteger(const QString &path, const QString &name, qint32 defaultValue);
    QString ReadText(const QString &path, const QString &name, const QString &defaultValue);

    // Replace the stored value (and type), or add the property with its sections.
    // A replace the bag refuses goes to OnError as "Error writing <type>
    // <path>.<name>" and is redone as delete and add; errors while adding raise.
    void WriteBool(const QString &path, const QString &name, bool value);
    void WriteInteger(const QString &path, const QString &name, qint32 value);
    void WriteText(const QString &path, const QString &name, const QString &value);

private:
    void reportError(const QString &message);
    template<typename T, typename Get, typename Add>
    T read(const QString &type, const QString &path, const QString &name, const T &defaultValue, Get get, Add add);
    template<typename Set, typename Add>
    void write(const QString &type, const QString &path, const QString &name, Set set, Add add);
};
