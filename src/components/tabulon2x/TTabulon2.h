#pragma once
// The grid editor control: an ordered list of key/value items edited in a
// two-column table with buttons to add, insert, delete and move items. The
// Delete key empties the current cell; Tab moves on to the next control.
//
// OnItemChange fires once after each completed user edit (a changed cell
// committed, an item added, inserted, deleted or moved) and never for changes
// made from code, ConfigXML assignments included.
//
// Children found by objectName: "Grid" (the table view), "AddButton",
// "InsertButton", "DeleteButton", "UpButton", "DownButton".

#include <QString>
#include <QWidget>

class QPushButton;
class QTableView;
class TabulonModel;

class TTabulon2 : public QWidget
{
    Q_OBJECT
public:
    explicit TTabulon2(QWidget *parent = nullptr);
    // Shows and edits list, which outlives the control; null: a list of its own.
    TTabulon2(TabulonModel *list, QWidget *parent);
    ~TTabulon2() override;

    int ItemCount() const;
    // The key of the item at index, or an empty text outside the list.
    QString KeyAt(int index) const;
    // The value of the item at index, or an empty text outside the list.
    QString ValueAt(int index) const;
    // Sets the value of the item at index, keeping its key; ignored outside the list.
    void SetValueAt(int index, const QString &value);
    // The value of the first item whose key equals key exactly, or an empty text.
    QString ValueOf(const QString &key) const;
    // Sets the value of the first item with key, or appends a new item. Returns true.
    bool SetValueOf(const QString &key, const QString &value);

    // The list's bag text: TabulonModel::configXml and setConfigXml, which say
    // what it holds and what they raise.
    QString ConfigXML() const;
    void setConfigXML(const QString &text);

    void setColumnTitles(const QString &keyTitle, const QString &valueTitle);

Q_SIGNALS:
    void OnItemChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int currentRow() const;
    void selectRow(int row, bool startEditing);
    void updateButtons();

    void addItem();
    void insertItem();
    void deleteItem();
    void moveItemUp();
    void moveItemDown();

    TabulonModel *FModel;
    QTableView *FGrid;
    QPushButton *FAddButton;
    QPushButton *FInsertButton;
    QPushButton *FDeleteButton;
    QPushButton *FUpButton;
    QPushButton *FDownButton;
};
