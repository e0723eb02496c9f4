/*
 * Shows a list model in a table and turns button clicks into changes of that list. A click handler
 * takes the current row, has the model make the change, selects the affected row and emits
 * OnItemChange; delete and the moves stop early when the model refuses. Cell edits reach the same
 * signal through the model's cellEdited, while the public accessors pass straight to the model and
 * emit nothing themselves. Which buttons are enabled follows from the current row and the item
 * count, worked out again when either may have changed.
 */
#include "TTabulon2.h"

#include "TabulonModel.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace {

QPushButton *makeButton(const QString &objectName, const QString &text, const QString &tip, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setToolTip(tip);
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TTabulon2::TTabulon2(QWidget *parent)
    : TTabulon2(nullptr, parent)
{
}

// A list made here is a child of the control and is deleted with it; one passed in keeps its
// owner.
TTabulon2::TTabulon2(TabulonModel *list, QWidget *parent)
    : QWidget(parent)
    , FModel(list ? list : new TabulonModel(this))
    , FGrid(new QTableView(this))
{
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->setModel(FModel);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    FGrid->setAlternatingRowColors(true);
    // Tab leaves the grid for the buttons and the dialog's other controls; the
    // arrow keys move between cells.
    FGrid->setTabKeyNavigation(false);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->horizontalHeader()->setDefaultSectionSize(160);
    FGrid->horizontalHeader()->setHighlightSections(false);
    FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 8);
    FGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The filter sees the grid's keys before the grid does, which lets eventFilter take Delete
    // away from it.
    FGrid->installEventFilter(this);

    FAddButton = makeButton(QStringLiteral("AddButton"), tr("Add"), tr("Append a new item"), this);
    FInsertButton = makeButton(QStringLiteral("InsertButton"), tr("Insert"),
                               tr("Insert a new item above the current one"), this);
    FDeleteButton = makeButton(QStringLiteral("DeleteButton"), tr("Delete"), tr("Delete the current item"), this);
    FUpButton = makeButton(QStringLiteral("UpButton"), tr("Up"), tr("Move the current item up"), this);
    FDownButton = makeButton(QStringLiteral("DownButton"), tr("Down"), tr("Move the current item down"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FAddButton);
    buttons->addWidget(FInsertButton);
    buttons->addWidget(FDeleteButton);
    buttons->addStretch(1);
    buttons->addWidget(FUpButton);
    buttons->addWidget(FDownButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(FGrid, 1);
    layout->addLayout(buttons);

    connect(FAddButton, &QPushButton::clicked, this, &TTabulon2::addItem);
    connect(FInsertButton, &QPushButton::clicked, this, &TTabulon2::insertItem);
    connect(FDeleteButton, &QPushButton::clicked, this, &TTabulon2::deleteItem);
    connect(FUpButton, &QPushButton::clicked, this, &TTabulon2::moveItemUp);
    connect(FDownButton, &QPushButton::clicked, this, &TTabulon2::moveItemDown);
    connect(FModel, &TabulonModel::cellEdited, this, &TTabulon2::OnItemChange);

    // This must come after setModel, which gives the view a new selection model. The model's
    // signals are needed as well: appending below a current last row enables Down though the
    // current cell stays put, and a reset clears the current cell without currentChanged.
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, &TTabulon2::updateButtons);
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TTabulon2::updateButtons);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TTabulon2::updateButtons);
    connect(FModel, &QAbstractItemModel::rowsMoved, this, &TTabulon2::updateButtons);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TTabulon2::updateButtons);
    updateButtons();
}

TTabulon2::~TTabulon2() = default;

int TTabulon2::ItemCount() const
{
    return FModel->itemCount();
}

QString TTabulon2::KeyAt(int index) const
{
    return FModel->keyAt(index);
}

QString TTabulon2::ValueAt(int index) const
{
    return FModel->valueAt(index);
}

void TTabulon2::SetValueAt(int index, const QString &value)
{
    FModel->setValueAt(index, value);
}

QString TTabulon2::ValueOf(const QString &key) const
{
    return FModel->valueOf(key);
}

bool TTabulon2::SetValueOf(const QString &key, const QString &value)
{
    FModel->setValueOf(key, value);
    return true;
}

QString TTabulon2::ConfigXML() const
{
    return FModel->configXml();
}

void TTabulon2::setConfigXML(const QString &text)
{
    FModel->setConfigXml(text);
}

void TTabulon2::setColumnTitles(const QString &keyTitle, const QString &valueTitle)
{
    FModel->setTitles(keyTitle, valueTitle);
}

// Goes by the current cell, not the selection; -1 when there is none.
int TTabulon2::currentRow() const
{
    const QModelIndex current = FGrid->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TTabulon2::selectRow(int row, bool startEditing)
{
    if (row < 0 || row >= ItemCount())
        return;
    const QModelIndex current = FGrid->selectionModel()->currentIndex();
    // Editing starts in the key column; otherwise the column is kept, so moving an item from its
    // value cell leaves the value cell current.
    const int column = current.isValid() && !startEditing ? current.column() : int(TabulonModel::KeyColumn);
    const QModelIndex target = FModel->index(row, column);
    FGrid->setCurrentIndex(target);
    FGrid->scrollTo(target);
    FGrid->setFocus(Qt::OtherFocusReason);
    if (startEditing)
        FGrid->edit(target);
    // Setting the index that is already current raises no currentChanged, so the buttons are
    // refreshed here too.
    updateButtons();
}

void TTabulon2::updateButtons()
{
    const int row = currentRow();
    const int count = ItemCount();
    FDeleteButton->setEnabled(row >= 0 && row < count);
    FUpButton->setEnabled(row > 0 && row < count);
    // With 3 items, row 0 turns Up off and row 2 turns Down off; row -1 turns off all three.
    FDownButton->setEnabled(row >= 0 && row < count - 1);
}

void TTabulon2::addItem()
{
    FModel->appendItem({});
    selectRow(ItemCount() - 1, true);
    Q_EMIT OnItemChange();
}

void TTabulon2::insertItem()
{
    // Without a current cell the row is -1, and the new item goes to the top.
    const int row = std::max(0, currentRow());
    FModel->insertItem(row, {});
    selectRow(row, true);
    Q_EMIT OnItemChange();
}

void TTabulon2::deleteItem()
{
    const int row = currentRow();
    if (!FModel->removeItem(row))
        return;
    // The item that moved up into the gap becomes current, or the new last one: deleting row 2 of
    // 3 selects row 1. Deleting the only item gives -1, which selectRow ignores, leaving the
    // buttons to the rowsRemoved connection.
    selectRow(std::min(row, ItemCount() - 1), false);
    Q_EMIT OnItemChange();
}

void TTabulon2::moveItemUp()
{
    const int row = currentRow();
    // From row 0 this asks for row -1; the model's refusal leaves selection and signal alone.
    if (!FModel->moveItem(row, row - 1))
        return;
    selectRow(row - 1, false);
    Q_EMIT OnItemChange();
}

void TTabulon2::moveItemDown()
{
    const int row = currentRow();
    if (!FModel->moveItem(row, row + 1))
        return;
    // The selection follows the item, so repeated clicks carry the same one further down.
    selectRow(row + 1, false);
    Q_EMIT OnItemChange();
}

bool TTabulon2::eventFilter(QObject *watched, QEvent *event)
{
    // Delete empties the current cell, an edit like any other; removing the item
    // is the Delete button's. Inside an open editor it stays a text key.
    if (watched == FGrid && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier && FGrid->hasFocus()) {
        const QModelIndex current = FGrid->selectionModel()->currentIndex();
        if (current.isValid())
            FModel->setData(current, QString(), Qt::EditRole);
        // Delete is consumed even without a current cell, so the grid never handles it as a key
        // that starts editing.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
