#pragma once
// The grid editor's list: ordered items of a key text and a value text, shown
// as two columns. Edits through setData() are the user's (only views call it)
// and raise cellEdited(); the plain operations are for code and raise nothing
// beyond the model's own change signals.

#include <QAbstractTableModel>
#include <QList>
#include <QString>

struct TabulonItem
{
    QString Key;
    QString Value;
    bool operator==(const TabulonItem &) const = default;
};

class TabulonModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { KeyColumn = 0, ValueColumn = 1 };

    explicit TabulonModel(QObject *parent = nullptr);

    const QList<TabulonItem> &items() const { return FItems; }
    void setItems(const QList<TabulonItem> &items);
    void setTitles(const QString &keyTitle, const QString &valueTitle);

    // The list as a property bag named "Tabulon2X": sections "Item1", "Item2"...
    // in list order, each with text properties "Key" and "Value".
    QString configXml() const;
    // Replaces the list with the one in text. Sections are taken in the order of
    // their numbers (gaps allowed); a missing Key or Value reads as empty. Raises
    // ArxError, leaving the list unchanged, for a text that is no bag, a bag of
    // another name or a section not named "Item" + number.
    void setConfigXml(const QString &text);

    // Lookups by row or key: a row outside the list reads as empty, a key is
    // matched exactly and its first item counts.
    int itemCount() const { return int(FItems.size()); }
    QString keyAt(int row) const;
    QString valueAt(int row) const;
    // Sets the value of row, keeping its key; ignored outside the list.
    void setValueAt(int row, const QString &value);
    QString valueOf(const QString &key) const;
    // Sets the value of the first item with key, or appends a new item.
    void setValueOf(const QString &key, const QString &value);

    // Row operations; each returns false and changes nothing for a row out of range.
    void appendItem(const TabulonItem &item);
    bool insertItem(int row, const TabulonItem &item); // row == count appends
    bool removeItem(int row);
    bool moveItem(int from, int to);
    bool setItem(int row, const TabulonItem &item);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // A view committed a changed cell text.
    void cellEdited();

private:
    QList<TabulonItem> FItems;
    QString FKeyTitle;
    QString FValueTitle;
};
