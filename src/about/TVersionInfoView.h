#pragma once
#include <QFrame>
#include <QUuid>

class QTreeWidget;
class TPanel;

// A caption bar over a list of component modules with their versions.
class TVersionInfoView : public QFrame
{
    Q_OBJECT
public:
    explicit TVersionInfoView(QWidget *owner);

    QString Caption() const;
    void setCaption(const QString &caption);
    bool VisibleCaption() const;
    void setVisibleCaption(bool visible);

    // Adds a row when the module's registered server file is found.
    void AddModule(const QUuid &ClassId, const QString &ModuleName);
    // Adds a row for that file unless a row already keeps the same path.
    void AddModuleFile(const QString &FileName, const QString &ModuleName);

    TPanel *PanelCaption = nullptr;
    QTreeWidget *lv = nullptr;
};
