#pragma once
#include "ValueMemory.h"

#include <QString>
#include <QWidget>

#include <optional>

// The never-visible scratch table of remembered line values, over a ValueMemory:
// the panel model's when one is given, else its own. Captions compare whole,
// ignoring case by the default locale's rules; only the newest value of a caption
// is kept.
class TValueListEditor : public QWidget
{
    Q_OBJECT
public:
    explicit TValueListEditor(QWidget *parent, ValueMemory *memory = nullptr);

    // Remembers value for caption; it replaces the caption's earlier value.
    void InsertPair(const QString &caption, const QString &value);
    // The newest value remembered for caption, or nothing.
    std::optional<QString> Lookup(const QString &caption) const;
    // The number of distinct captions remembered.
    qsizetype Count() const { return FMemory->count(); }

private:
    ValueMemory FOwn;
    ValueMemory *FMemory;
};
