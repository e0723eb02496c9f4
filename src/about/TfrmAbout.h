#pragma once
#include <QDialog>

class QPushButton;
class TFrameAbout;

// The About dialog: an About frame and a close button.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *owner);

    void btnCloseClick();

    TFrameAbout *FrameAbout1 = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *FOwner;
};
