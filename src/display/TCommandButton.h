#pragma once
#include <QPushButton>

#include <functional>

// A push button of the button panel with the command text it sends when pressed.
class TCommandButton : public QPushButton
{
    Q_OBJECT
public:
    using ClickHandler = std::function<void(TCommandButton *)>;

    explicit TCommandButton(QWidget *owner);

    // The handler run on a click; none for a new button, which stays inert.
    void setClickHandler(ClickHandler handler) { FClickHandler = std::move(handler); }
    bool hasClickHandler() const { return bool(FClickHandler); }

    QString Command;

private:
    ClickHandler FClickHandler;
};
