#pragma once
// The browser view's group box on the Communication page's Web tab: shows the
// view's settings, its two tokens with a Renew button each and the address to
// open as a link, and applies every edit at once through WebView::setSettings,
// which checks it. An edit the view refuses is answered with a message and the
// box shows the settings that stay. Without a view (a dialog made without one)
// the box is disabled.

#include <QGroupBox>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class WebView;
struct WebSettings;

class WebViewBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit WebViewBox(QWidget *parent);

    // The view the box shows and edits; null disables the box.
    void setView(WebView *view);

    QCheckBox *EnabledCheckBox = nullptr;
    QLineEdit *AddressEdit = nullptr;
    QLineEdit *PortEdit = nullptr;
    QLineEdit *CertificateFileEdit = nullptr;
    QLineEdit *KeyFileEdit = nullptr;
    QLineEdit *ViewTokenEdit = nullptr;
    QPushButton *RenewViewTokenButton = nullptr;
    QLineEdit *OperateTokenEdit = nullptr;
    QPushButton *RenewOperateTokenButton = nullptr;
    QLabel *LinkLabel = nullptr;

private:
    void buildControls();
    void showSettings();
    void showStatus();
    void edit();
    // Applies s; a refusal is shown and the controls go back to what stays.
    bool apply(const WebSettings &s);
    void renew(bool operate);

    QPointer<WebView> FView;
    QList<QMetaObject::Connection> FConnections;
    bool FEditing = false;
};
