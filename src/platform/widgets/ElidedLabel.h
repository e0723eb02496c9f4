#pragma once
// A one-line label that shows its text as typed: never read as rich text, and
// cut with "…" when it is wider than the label, the whole text then in its tool tip.

#include <QLabel>

class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    // The text as drawn now: text(), or its cut form.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRect textRect() const;
};
