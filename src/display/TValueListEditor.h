#pragma once
#include <QHash>
#include <QString>
#include <QWidget>

#include <optional>

// The never-visible scratch table of remembered line values: for each caption the
// value text its line showed when it was remembered last. Captions compare whole,
// ignoring case by the default locale's rules; a caption holding "=" is a caption
// like any other. Only the newest value of a caption can ever be found, so older
// ones are not kept: the table grows with the number of distinct captions, not
// with the number of times lines are remembered.
class TValueListEditor : public QWidget
{
    Q_OBJECT
public:
    explicit TValueListEditor(QWidget *parent);

    // Remembers value for caption; it replaces the caption's earlier value.
    void InsertPair(const QString &caption, const QString &value);
    // The newest value remembered for caption, or nothing.
    std::optional<QString> Lookup(const QString &caption) const;
    // The number of distinct captions remembered.
    qsizetype Count() const { return FNewest.size(); }

private:
    QString key(const QString &caption) const;

    // Lower-cased caption -> its newest value.
    QHash<QString, QString> FNewest;
};
