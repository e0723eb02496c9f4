/*
 * Holds the key and value texts shown in the grid and announces changes through Qt's model
 * signals. The row operations check their indexes first and then wrap the change of FItems in the
 * matching begin and end calls, so a refused call emits nothing. Text typed in a view arrives
 * through setData(), while code writes through setItem() and the other row operations on the same
 * list.
 */
#include "TabulonModel.h"

TabulonModel::TabulonModel(QObject *parent)
    : QAbstractTableModel(parent)
    , FKeyTitle(QStringLiteral("Key"))
    , FValueTitle(QStringLiteral("Value"))
{
}

void TabulonModel::setItems(const QList<TabulonItem> &items)
{
    // A reset invalidates persistent indexes and makes views drop their current cell, so a caller
    // that wants to keep the current row has to select it again.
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
    // A row equal to the count passes, which is what appendItem() relies on: with 3 items, rows 0
    // to 3 are accepted.
    if (row < 0 || row > FItems.size())
        return false;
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
    // A move onto the same row is refused here because beginMoveRows() rejects it, and
    // endMoveRows() must not follow a rejected begin.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    // beginMoveRows names the row the moved one ends up before.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // QList::move() takes the final index, unlike the call above: moving row 1 to 3 passes 4 there
    // and 3 here, while moving 3 to 1 passes 1 to both.
    FItems.move(from, to);
    endMoveRows();
    return true;
}

bool TabulonModel::setItem(int row, const TabulonItem &item)
{
    if (row < 0 || row >= FItems.size())
        return false;
    // True tells that the row exists, not that something changed; an equal item emits no signal.
    if (FItems.at(row) == item)
        return true;
    FItems[row] = item;
    Q_EMIT dataChanged(index(row, KeyColumn), index(row, ValueColumn));
    return true;
}

int TabulonModel::rowCount(const QModelIndex &parent) const
{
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
    QString &cell = index.column() == KeyColumn ? item.Key : item.Value;
    const QString text = value.toString();
    // Committing an unchanged text is no edit.
    if (text == cell)
        return true;
    cell = text;
    // The view signal goes first, so a slot on cellEdited() runs after the views have been told of
    // the new text.
    Q_EMIT dataChanged(index, index);
    Q_EMIT cellEdited();
    return true;
}

QVariant TabulonModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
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
