#pragma once
// The value lines of the main window: one line control for each line of the
// panel model, placed in the lines' panel as the model's settings say, and
// showing what the model holds. The view follows the model by itself; the
// window's handlers only forward to it.

#include <QList>
#include <QObject>

class NumiraCanvas;
class NumiraColumns;
class PanelModel;
class QScrollBar;
class QWidget;
class TNumira;
class TNumiraPanel;
class TPanel;
struct PanelFont;

class LinesView : public QObject
{
    Q_OBJECT
public:
    // window: the main window, whose layout gives the lines' panel its size;
    // mainPanel: the area the lines show in; linesPanel: their panel inside it,
    // as high as the lines need and moved by scrollBar. All outlive the view.
    LinesView(PanelModel &model, QWidget *window, TPanel *mainPanel, TPanel *linesPanel, QScrollBar *scrollBar);
    ~LinesView() override;

    // The line widgets, one per line of the model (null where a line is not built).
    const QList<TNumiraPanel *> &panels() const { return FPanels; }
    int count() const { return int(FPanels.size()); }
    // The value control of line index, or nullptr.
    TNumira *line(int index) const;
    // The height the lines need, as the last layout pass found it.
    int linesHeight() const { return FLinesHeight; }

    // The smallest line height that shows a line's text whole in font.
    static int minimumLineHeight(const PanelFont &font);

    // Places every line for the model's settings and the panel's present width.
    void layout();
    // The lines need height pixels: the line area scrolls when the window shows less.
    void setLinesHeight(int height, int lineStep);
    // Places the lines' panel and the scroll bar for the present window size and scroll.
    void updateArea();
    // Deletes every line widget (the window closing); the model keeps its lines.
    void clear();

Q_SIGNALS:
    // The user double-clicked line index.
    void lineDoubleClicked(int index);
    // The user pressed the mouse on line index.
    void lineClicked(int index);

private:
    void build(int index);
    void remove(int index);
    void showChange(int index, int part);
    void showWatch(int index);
    void showFont();
    void showBackground();
    // The line height as the settings give it, never below what the font needs.
    int lineHeight() const;

    PanelModel &FModel;
    QWidget *FWindow;
    TPanel *FMainPanel;
    TPanel *FLinesPanel;
    QScrollBar *FScrollBar;
    QList<TNumiraPanel *> FPanels;
    // Shared by the lines, so that their values, units and sparklines line up.
    NumiraColumns *FColumns = nullptr;
    // Paints the lines on screen in one paint a frame in place of one paint a line.
    NumiraCanvas *FCanvas = nullptr;
    int FLinesHeight = 0;
    // True while a line is shown a change of the model.
    bool FShowingChange = false;
};
