#pragma once
#include <QWidget>

// An empty auxiliary form; the pop-up "Close" route passes through it.
class TfrmHack : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmHack(QWidget *owner);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *FOwner;
};
