#pragma once
// The remembered line values: for each caption the value text its line showed
// when it was remembered last, so a line renamed and renamed back shows its value
// again. Captions compare whole, ignoring case by the default locale's rules; a
// caption holding "=" is a caption like any other. Only the newest value of a
// caption can ever be found, so older ones are not kept: the memory grows with
// the number of distinct captions, not with the number of times lines are
// remembered.

#include <QHash>
#include <QString>

#include <optional>

class ValueMemory
{
public:
    // Remembers value for caption; it replaces the caption's earlier value.
    // number: the value shows a number (PanelModel::showsNumber).
    void remember(const QString &caption, const QString &value, bool number = false);
    // The newest value remembered for caption, or nothing.
    std::optional<QString> recall(const QString &caption) const;
    // Whether that value shows a number; false when there is none.
    bool recallsNumber(const QString &caption) const;
    // The number of distinct captions remembered.
    qsizetype count() const { return FNewest.size(); }

private:
    struct Remembered
    {
        QString Value;
        bool Number = false;
    };
    // Lower-cased caption -> its newest value.
    QHash<QString, Remembered> FNewest;
};
