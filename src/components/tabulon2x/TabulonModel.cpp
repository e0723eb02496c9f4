/*
 * Holds an ordered list of key and value texts as a two-column Qt table and converts it to and
 * from property-bag text. Changes to FItems are announced through the model's begin/end calls or
 * dataChanged(), which keeps attached views in step. The setters by row or key end in setItem() or
 * appendItem(), and loading ends in setItems(), so they need no signals of their own. setData()
 * alone raises cellEdited(), which tells edits made in a view from changes made by code.
 */
#include "TabulonModel.h"

#include "Arx.h"

#include <map>

namespace {

const QString RootName = QStringLiteral("Tabulon2X");
const QString ItemPrefix = QStringLiteral("Item");
const QString KeyName = QStringLiteral("Key");
const QString ValueName = QStringLiteral("Value");

// The number of a section named "Item" + a decimal number with no leading zero.
std::optional<int> itemNumber(const QString &section)
{
    // The size test refuses a bare "Item" and guarantees that digits.front() below has a character
    // to read.
    if (!section.startsWith(ItemPrefix) || section.size() == ItemPrefix.size())
        return std::nullopt;
    const QStringView digits = QStringView(section).mid(ItemPrefix.size());
    // With leading zeros refused, each number has one spelling: "Item1" and "Item01" cannot both
    // claim entry 1 in setConfigXml(). "Item0" is refused by the same test.
    if (digits.front() == QLatin1Char('0'))
        return std::nullopt;
    // toInt() alone would also accept a sign, reading "Item-3" as -3.
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // Digits beyond the range of int, such as "Item2147483648", clear ok and so give no number.
    const int n = digits.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

TabulonModel::TabulonModel(QObject *parent)
    : QAbstractTableModel(parent)
    , FKeyTitle(QStringLiteral("Key"))
    , FValueTitle(QStringLiteral("Value"))
{
}

void TabulonModel::setItems(const QList<TabulonItem> &items)
{
    // A reset invalidates the persistent indexes that views hold, so code that changes one row
    // should use the row operations instead.
    beginResetModel();
    FItems = items;
    endResetModel();
}

void TabulonModel::setTitles(const QString &keyTitle, const QString &valueTitle)
{
    if (keyTitle == FKeyTitle && valueTitle == FValueTitle)
        return;
    FKeyTitle = keyTitle;
    FValueTitle = valueTitle;
    Q_EMIT headerDataChanged(Qt::Horizontal, KeyColumn, ValueColumn);
}

void TabulonModel::appendItem(const TabulonItem &item)
{
    insertItem(int(FItems.size()), item);
}

bool TabulonModel::insertItem(int row, const TabulonItem &item)
{
    if (row < 0 || row > FItems.size())
        return false;
    // The begin call has to come before the list changes and the end call after it, because views
    // may query the old state in between. First and last are the same row since one item goes in.
    beginInsertRows({}, row, row);
    FItems.insert(row, item);
    endInsertRows();
    return true;
}

bool TabulonModel::removeItem(int row)
{
    if (row < 0 || row >= FItems.size())
        return false;
    beginRemoveRows({}, row, row);
    FItems.removeAt(row);
    endRemoveRows();
    return true;
}

bool TabulonModel::moveItem(int from, int to)
{
    const int count = int(FItems.size());
    // A move onto itself is refused here because beginMoveRows() rejects it, and endMoveRows()
    // must not follow a rejected begin.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    // beginMoveRows names the row the moved one ends up before.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // Here to is the item's final index. Moving 0 to 2 in A, B, C gives B, C, A, with 3 announced
    // above; moving 2 to 0 gives C, A, B, with 0 announced.
    FItems.move(from, to);
    endMoveRows();
    return true;
}

bool TabulonModel::setItem(int row, const TabulonItem &item)
{
    if (row < 0 || row >= FItems.size())
        return false;
    // An equal item counts as success but emits nothing, so views are not refreshed for no change.
    if (FItems.at(row) == item)
        return true;
    FItems[row] = item;
    Q_EMIT dataChanged(index(row, KeyColumn), index(row, ValueColumn));
    return true;
}

int TabulonModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : int(FItems.size());
}

int TabulonModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TabulonModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= FItems.size())
        return {};
    // Display and edit roles share one text, so an editor opens with exactly what the cell shows.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const TabulonItem &item = FItems.at(index.row());
    return index.column() == KeyColumn ? item.Key : item.Value;
}

bool TabulonModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= FItems.size())
        return false;
    TabulonItem &item = FItems[index.row()];
    // A reference into FItems, so the assignment below changes the stored item and not a copy.
    QString &cell = index.column() == KeyColumn ? item.Key : item.Value;
    const QString text = value.toString();
    // Committing an unchanged text is no edit.
    if (text == cell)
        return true;
    cell = text;
    // Views hear of the new text before cellEdited() goes out; that signal carries no position, so
    // a listener has to read the model.
    Q_EMIT dataChanged(index, index);
    Q_EMIT cellEdited();
    return true;
}

QVariant TabulonModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers count from 1, in line with the section numbers configXml() writes.
    if (orientation == Qt::Vertical)
        return section + 1;
    return section == KeyColumn ? FKeyTitle : FValueTitle;
}

Qt::ItemFlags TabulonModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QString TabulonModel::configXml() const
{
    TArx bag;
    bag.SetName(RootName);
    const QString root;
    const QList<TabulonItem> &items = FItems;
    for (int i = 0; i < items.size(); ++i) {
        // Numbers come from the position in the list, so gaps do not survive a round trip: a list
        // loaded from Item2 and Item7 is written as Item1 and Item2.
        const QString section = ItemPrefix + QString::number(i + 1);
        bag.AddSection(root, section);
        bag.AddTextProperty(section, KeyName, items.at(i).Key);
        bag.AddTextProperty(section, ValueName, items.at(i).Value);
    }
    return bag.ArxXml();
}

void TabulonModel::setConfigXml(const QString &text)
{
    // Parsing fills only local objects, and FItems is replaced in the last step, so an ArxError on
    // the way leaves the list as it was.
    TArx bag;
    bag.SetConfigurationXml(text, RootName);
    const QString where = RootName + QStringLiteral(" configuration: ");

    // The map sorts by number, which puts Item10 after Item9; sorting by name would put it right
    // after Item1.
    std::map<int, TabulonItem> numbered;
    const QStringList sections = bag.SectionNames(QString()).value_or(QStringList());
    for (const QString &section : sections) {
        const std::optional<int> number = itemNumber(section);
        if (!number)
            throw ArxError(
                where
                + QStringLiteral("unexpected section \"%1\"; items are named Item1, Item2 and so on").arg(section));
        auto read = [&](const QString &name) {
            return bag.PropertyExists(section, name) ? bag.TextPropertyValue(section, name) : QString();
        };
        numbered[*number] = TabulonItem{read(KeyName), read(ValueName)};
    }
    QList<TabulonItem> items;
    items.reserve(qsizetype(numbered.size()));
    for (auto &entry : numbered)
        items.append(std::move(entry.second));
    setItems(items);
}

QString TabulonModel::keyAt(int row) const
{
    return row >= 0 && row < FItems.size() ? FItems.at(row).Key : QString();
}

QString TabulonModel::valueAt(int row) const
{
    return row >= 0 && row < FItems.size() ? FItems.at(row).Value : QString();
}

void TabulonModel::setValueAt(int row, const QString &value)
{
    if (row >= 0 && row < FItems.size())
        setItem(row, {FItems.at(row).Key, value});
}

QString TabulonModel::valueOf(const QString &key) const
{
    // An unknown key and an item with an empty value both give an empty text; a caller who must
    // tell them apart has to look through items().
    for (const TabulonItem &item : FItems) {
        if (item.Key == key)
            return item.Value;
    }
    return {};
}

void TabulonModel::setValueOf(const QString &key, const QString &value)
{
    // Searches in the same direction as valueOf(), so with duplicate keys the value set here is
    // the one read back there.
    for (int row = 0; row < FItems.size(); ++row) {
        if (FItems.at(row).Key == key) {
            setItem(row, {key, value});
            return;
        }
    }
    appendItem({key, value});
}
