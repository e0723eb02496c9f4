#pragma once
// A file dialog built when it is first used. Qt's own file dialog lists its
// folder as soon as it is made, and reads the start of each file there to tell
// its type, on the GUI thread: made with the window that offers it, it would do
// so at every start, in the working folder, however many files that holds.

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TFileDialog : public QObject
{
    Q_OBJECT
public:
    // Applied once, to the dialog just built.
    using Setup = std::function<void(QFileDialog &)>;

    // parent: the window the dialog belongs to (and this object's parent).
    TFileDialog(QWidget *parent, const QString &caption, const QString &filter, Setup setup);

    // The dialog, built with its caption, filter and setup on the first call.
    QFileDialog *dialog();
    bool isBuilt() const { return FDialog != nullptr; }

private:
    QWidget *FParent;
    QString FCaption;
    QString FFilter;
    Setup FSetup;
    QPointer<QFileDialog> FDialog;
};
