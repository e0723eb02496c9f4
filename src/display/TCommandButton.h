#pragma once
#include <QPushButton>
#include <QTimer>

#include <functional>

class QStyleOptionButton;

// A push button of the button panel with the command text it sends when pressed.
// A caption wider than the button is cut with "…" and shows whole in the tool tip;
// the button shows its focus however it got it, since Space then sends its command.
class TCommandButton : public QPushButton
{
    Q_OBJECT
public:
    using ClickHandler = std::function<void(TCommandButton *)>;

    explicit TCommandButton(QWidget *owner);

    // The handler run on a click; none for a new button, which stays inert.
    void setClickHandler(ClickHandler handler) { FClickHandler = std::move(handler); }
    bool hasClickHandler() const { return bool(FClickHandler); }

    // The caption as drawn now: text(), or its cut form.
    QString shownText() const;

    // What became of the last command sent: shown by a coloured bar under the
    // caption for a few seconds, the detail (where it went, or why not, a line per
    // path it took) in the tool tip.
    enum class SendState { None, Sent, Failed };
    void showSendState(SendState state, const QString &detail);
    SendState sendState() const { return FSendState; }
    QString sendDetail() const { return FSendDetail; }

    QString Command;

protected:
    void initStyleOption(QStyleOptionButton *option) const override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    ClickHandler FClickHandler;
    SendState FSendState = SendState::None;
    QString FSendDetail;
    QTimer FSendStateTimer;
};
