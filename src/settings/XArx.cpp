/*
 * Wraps the property bag so that callers can read and write by path without first checking what
 * exists. The public typed methods each pass a pair of lambdas, one for an existing property and
 * one for adding it, to a shared read or write template that decides which to run. Both templates
 * create the sections of the path before adding. Reads turn exceptions into reports through the
 * callback, while writes report a refused replacement and let errors from adding reach the caller.
 */
#include "XArx.h"

#include "StrUtil.h"

#include <exception>

namespace {
const QChar Dot = u'.';
}

TXArx::TXArx(const QString &name)
{
    SetName(name);
}

void TXArx::reportError(const QString &message)
{
    // With no callback set the message is dropped, and the caller sees only the fallback result.
    if (OnError)
        OnError(this, message);
}

QString TXArx::GetXml() const
{
    return ArxXml();
}

void TXArx::SetXml(const QString &text)
{
    // Empty text is handled apart from parsing, so clearing the bag reports no error.
    if (text.isEmpty()) {
        Clear();
        return;
    }
    try {
        SetArxXml(text);
    } catch (const std::exception &) {
        reportError(QStringLiteral("ArxXml error for %1").arg(Name()));
    }
}

// For "A.B.C" the loop looks for A at the root, then B in "A", then C in "A.B", so each parent
// exists before its child is added. An empty path has no fields and adds nothing.
void TXArx::EnsurePath(const QString &path)
{
    QString prefix;
    const int count = FieldCount(path, Dot);
    for (int i = 1; i <= count; ++i) {
        const QString field = FieldAt(path, i, Dot);
        if (SectionExists(prefix, field) == 0)
            AddSection(prefix, field);
        prefix = prefix.isEmpty() ? field : prefix + Dot + field;
    }
}

template<typename T, typename Get, typename Add>
T TXArx::read(const QString &type, const QString &path, const QString &name, const T &defaultValue, Get get, Add add)
{
    T result = defaultValue;
    try {
        if (PropertyExists(path, name) == 1) {
            result = get();
        } else {
            // Adding the default is inside the try as well, so a path or name the bag refuses is
            // reported and the caller still gets the default.
            EnsurePath(path);
            add();
        }
    } catch (const std::exception &) {
        reportError(QStringLiteral("Error reading %1 %2.%3").arg(type, path, name));
        result = defaultValue;
    }
    return result;
}

// The two lambdas capture by reference, which is sound because they run before this call returns.
template<typename Set, typename Add>
void TXArx::write(const QString &type, const QString &path, const QString &name, Set set, Add add)
{
    if (PropertyExists(path, name) == 1) {
        try {
            set();
            return;
        } catch (const std::exception &) {
            reportError(QStringLiteral("Error writing %1 %2.%3").arg(type, path, name));
        }
        // Reached only when the replacement threw. Deleting first frees the name, so the add can
        // store the value with its new type; this step is outside the try, so its errors go to the
        // caller.
        DeleteProperty(path, name);
        add();
        return;
    }
    EnsurePath(path);
    add();
}

bool TXArx::ReadBool(const QString &path, const QString &name, bool defaultValue)
{
    return read(
        QStringLiteral("Boolean"), path, name, defaultValue, [&] { return BooleanPropertyValue(path, name); },
        [&] { AddBooleanProperty(path, name, defaultValue); });
}

qint32 TXArx::ReadInteger(const QString &path, const QString &name, qint32 defaultValue)
{
    return read(
        QStringLiteral("Integer"), path, name, defaultValue, [&] { return IntegerPropertyValue(path, name); },
        [&] { AddIntegerProperty(path, name, defaultValue); });
}

QString TXArx::ReadText(const QString &path, const QString &name, const QString &defaultValue)
{
    return read(
        QStringLiteral("Text"), path, name, defaultValue, [&] { return TextPropertyValue(path, name); },
        [&] { AddTextProperty(path, name, defaultValue); });
}

void TXArx::WriteBool(const QString &path, const QString &name, bool value)
{
    write(
        QStringLiteral("Boolean"), path, name, [&] { SetBooleanPropertyValue(path, name, value); },
        [&] { AddBooleanProperty(path, name, value); });
}

void TXArx::WriteInteger(const QString &path, const QString &name, qint32 value)
{
    write(
        QStringLiteral("Integer"), path, name, [&] { SetIntegerPropertyValue(path, name, value); },
        [&] { AddIntegerProperty(path, name, value); });
}

void TXArx::WriteText(const QString &path, const QString &name, const QString &value)
{
    write(
        QStringLiteral("Text"), path, name, [&] { SetTextPropertyValue(path, name, value); },
        [&] { AddTextProperty(path, name, value); });
}
