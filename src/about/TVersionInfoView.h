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

    // Adds a row when the module's registered server file exists; a class that is
    // not registered, has no path or whose file is missing adds nothing.
    void AddModule(const QUuid &ClassId, const QString &ModuleName);
    // Adds a row for that file unless a row already keeps exactly the same path
    // (case-sensitive). Cells: "major.minor" (minor with two digits), update and
    // build; three empty cells when the file has no version resource.
    void AddModuleFile(const QString &FileName, const QString &ModuleName);

    // The registry text form of a class id: braces, upper-case hex 8-4-4-4-12.
    static QString classIdText(const QUuid &ClassId);

    // The class registration file every view reads; empty (the default) means the
    // program's own (FileUtil::classRegistrationFile()). Lets tests register modules.
    static void setRegistrationFile(const QString &fileName);
    static QString registrationFile();

    // Role of column 0 holding the row's full module path.
    static constexpr int PathRole = Qt::UserRole;

    TPanel *PanelCaption = nullptr;
    QTreeWidget *lv = nullptr;
};
