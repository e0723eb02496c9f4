#include "TitleView.h"

#include "Dock.h"
#include "PanelModel.h"
#include "TPanel.h"
#include "WidgetLook.h"

#include <QLabel>

TitleView::TitleView(PanelModel &model, TPanel *titlePanel, TPanel *marginAbove, QLabel *label, TPanel *marginBelow)
    : QObject(titlePanel)
    , FModel(model)
    , FTitlePanel(titlePanel)
    , FMarginAbove(marginAbove)
    , FLabel(label)
    , FMarginBelow(marginBelow)
{
    connect(&FModel, &PanelModel::titleChanged, FLabel, &QLabel::setText);
    connect(&FModel, &PanelModel::titleShownChanged, this, &TitleView::showShown);
    connect(&FModel, &PanelModel::titleFontChanged, this, &TitleView::showFont);
    connect(&FModel, &PanelModel::backgroundColorChanged, this, &TitleView::showBackground);
    connect(&FModel, &PanelModel::settingChanged, this, [this](SettingId id) {
        if (id == SettingId::MarginAboveTitle || id == SettingId::MarginBelowTitle)
            layout();
    });
    // The label shows the model from the start, so that an empty title applied to
    // a new model still clears it.
    FLabel->setText(FModel.title());
    showFont();
    showBackground();
}

void TitleView::layout()
{
    const PanelSettings &s = FModel.settings();
    Dock::setHeight(FMarginAbove, s.MarginAboveTitle);
    Dock::setHeight(FMarginBelow, s.MarginBelowTitle);
    Dock::setAlign(FMarginAbove, TAlign::Top);
    Dock::setAlign(FLabel, TAlign::Top);
    Dock::setAlign(FMarginBelow, TAlign::Top);
    // The label counts even while hidden: the title area then keeps its space.
    Dock::setHeight(FTitlePanel, FMarginAbove->height() + FLabel->height() + FMarginBelow->height());
}

void TitleView::showShown()
{
    const bool shown = FModel.titleShown();
    FLabel->setVisible(shown);
    const int margins = FMarginAbove->height() + FMarginBelow->height();
    if (shown) {
        Dock::setHeight(FTitlePanel, margins + FLabel->height());
        Dock::setAlign(FMarginAbove, TAlign::Top);
        Dock::setAlign(FLabel, TAlign::Top);
        Dock::setAlign(FMarginBelow, TAlign::Top);
    } else {
        Dock::setHeight(FTitlePanel, margins);
    }
}

void TitleView::showFont()
{
    const PanelFont &font = FModel.titleFont();
    WidgetLook::usePlainRoles(FLabel);
    WidgetLook::applyFont(FLabel, font.Name, font.Size, font.Color, QPalette::WindowText);
    // The title area is as high as its margins and one line of the title; a new
    // font changes that line, and a stale height would bare the area's own colour.
    layout();
}

void TitleView::showBackground()
{
    // clDefault is no colour of the panel's own: the desktop's window colour, not
    // the text colour it stands for elsewhere.
    const TColor color = FModel.backgroundColor();
    const QColor c = color == clDefault ? QColor() : ColorToQColor(color);
    WidgetLook::usePlainRoles(FLabel);
    QPalette p = FLabel->palette();
    p.setColor(QPalette::Window, c.isValid() ? c : QPalette().color(QPalette::Window));
    FLabel->setPalette(p);
    FLabel->setAutoFillBackground(true);
    for (TPanel *panel : {FMarginAbove, FMarginBelow}) {
        WidgetLook::usePlainRoles(panel);
        panel->setColor(c);
    }
}
