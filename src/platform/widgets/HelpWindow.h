#pragma once
// The help window: the document in a browser, and a find bar that Ctrl+F opens.

#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;

class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    // The size it asks for; less where the screen has less room.
    static constexpr QSize PreferredSize{860, 940};

    explicit HelpWindow(QWidget *owner = nullptr);

    QTextBrowser *browser() const { return FBrowser; }
    // Sizes and moves the window to lie whole within the free part of screen,
    // centred on the owner's window where that leaves it whole.
    void placeOn(const QScreen *screen, const QWidget *owner);

private:
    void openFindBar();
    void closeFindBar();
    // Finds the find bar's text: onwards from the selection's start while typing
    // (again), from its end for the next one, backwards for the previous one;
    // past the end it starts again at the other end.
    void findText(bool again, bool backward);

    QTextBrowser *FBrowser;
    QWidget *FFindBar;
    QLineEdit *FFindEdit;
    QLabel *FFindStatus;
};
