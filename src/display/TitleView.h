#pragma once
// The title area of the main window: the title label between its two margins,
// showing the model's title in the title font on the panel's background, and
// as high as the margins and one line of the title.

#include <QObject>

class PanelModel;
class QLabel;
class TPanel;

class TitleView : public QObject
{
    Q_OBJECT
public:
    // The panels and the label are the main window's and outlive the view.
    TitleView(PanelModel &model, TPanel *titlePanel, TPanel *marginAbove, QLabel *label, TPanel *marginBelow);

    // Sizes the title area for the margins the settings give and the label's height.
    void layout();

private:
    void showShown();
    void showFont();
    void showBackground();

    PanelModel &FModel;
    TPanel *FTitlePanel;
    TPanel *FMarginAbove;
    QLabel *FLabel;
    TPanel *FMarginBelow;
};
