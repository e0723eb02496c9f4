/*
 * Shows a browser view's settings in a group box and hands each change back to the view. Data
 * flows both ways: the view's signals run showSettings and showStatus, which fill the controls,
 * while a finished edit or a Renew click changes a copy of the view's settings and passes it to
 * apply. FEditing is shared by these paths and makes the box ignore its own controls while it
 * fills them or while an edit is under way. After an attempt the controls are filled from the view
 * again, so they show what it holds whether it accepted the change or not.
 */
#include "WebViewBox.h"

#include "MessageBoxes.h"
#include "WebSettings.h"
#include "WebView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLineEdit *newEdit(QWidget *parent, const QString &objectName)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    return edit;
}

} // namespace

WebViewBox::WebViewBox(QWidget *parent)
    : QGroupBox(tr("Browser view"), parent)
{
    setObjectName(QStringLiteral("WebGroupBox"));
    buildControls();
    // Needs the controls built, because it writes to them. The box starts disabled, with the
    // values of a default WebSettings.
    setView(nullptr);
}

void WebViewBox::buildControls()
{
    auto *grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    EnabledCheckBox = new QCheckBox(tr("Serve the panel to browsers"), this);
    EnabledCheckBox->setObjectName(QStringLiteral("WebEnabledCheckBox"));
    AddressEdit = newEdit(this, QStringLiteral("WebAddressEdit"));
    PortEdit = newEdit(this, QStringLiteral("WebPortEdit"));
    CertificateFileEdit = newEdit(this, QStringLiteral("WebCertificateFileEdit"));
    CertificateFileEdit->setPlaceholderText(tr("none: plain HTTP"));
    KeyFileEdit = newEdit(this, QStringLiteral("WebKeyFileEdit"));
    ViewTokenEdit = newEdit(this, QStringLiteral("WebViewTokenEdit"));
    OperateTokenEdit = newEdit(this, QStringLiteral("WebOperateTokenEdit"));
    for (QLineEdit *token : {ViewTokenEdit, OperateTokenEdit}) {
        // Shown to be copied into a browser; changed by Renew only.
        token->setReadOnly(true);
        token->setPlaceholderText(tr("made when the view is enabled"));
    }
    RenewViewTokenButton = new QPushButton(tr("Renew"), this);
    RenewViewTokenButton->setObjectName(QStringLiteral("WebRenewViewTokenButton"));
    RenewOperateTokenButton = new QPushButton(tr("Renew"), this);
    RenewOperateTokenButton->setObjectName(QStringLiteral("WebRenewOperateTokenButton"));
    LinkLabel = new QLabel(this);
    LinkLabel->setObjectName(QStringLiteral("WebLinkLabel"));
    LinkLabel->setOpenExternalLinks(true);
    // The text is read as HTML whatever it holds, so showStatus has to escape what it puts in.
    LinkLabel->setTextFormat(Qt::RichText);
    LinkLabel->setWordWrap(true);

    const auto label = [this](const QString &text) { return new QLabel(text, this); };
    grid->addWidget(EnabledCheckBox, 0, 0, 1, 4);
    grid->addWidget(label(tr("Address:")), 1, 0);
    grid->addWidget(AddressEdit, 1, 1);
    grid->addWidget(label(tr("Port:")), 1, 2);
    grid->addWidget(PortEdit, 1, 3);
    grid->addWidget(label(tr("Certificate file:")), 2, 0);
    grid->addWidget(CertificateFileEdit, 2, 1, 1, 3);
    grid->addWidget(label(tr("Key file:")), 3, 0);
    grid->addWidget(KeyFileEdit, 3, 1, 1, 3);
    grid->addWidget(label(tr("View token:")), 4, 0);
    grid->addWidget(ViewTokenEdit, 4, 1, 1, 2);
    grid->addWidget(RenewViewTokenButton, 4, 3);
    grid->addWidget(label(tr("Operate token:")), 5, 0);
    grid->addWidget(OperateTokenEdit, 5, 1, 1, 2);
    grid->addWidget(RenewOperateTokenButton, 5, 3);
    grid->addWidget(label(tr("Open:")), 6, 0);
    grid->addWidget(LinkLabel, 6, 1, 1, 3);

    // toggled also fires when code calls setChecked, so showSettings must hold FEditing while it
    // fills the box.
    connect(EnabledCheckBox, &QCheckBox::toggled, this, &WebViewBox::edit);
    // editingFinished comes with Return or the loss of focus, so a half-typed port or path is not
    // applied at each key.
    for (QLineEdit *e : {AddressEdit, PortEdit, CertificateFileEdit, KeyFileEdit})
        connect(e, &QLineEdit::editingFinished, this, &WebViewBox::edit);
    connect(RenewViewTokenButton, &QPushButton::clicked, this, [this] { renew(false); });
    connect(RenewOperateTokenButton, &QPushButton::clicked, this, [this] { renew(true); });
}

void WebViewBox::setView(WebView *view)
{
    // Without this the previous view would go on filling the box, and setting the same view twice
    // would run each slot twice.
    for (const QMetaObject::Connection &c : std::as_const(FConnections))
        disconnect(c);
    FConnections.clear();
    FView = view;
    setEnabled(view != nullptr);
    if (view) {
        FConnections << connect(view, &WebView::settingsChanged, this, &WebViewBox::showSettings)
                     << connect(view, &WebView::statusChanged, this, &WebViewBox::showStatus);
    }
    showSettings();
    showStatus();
}

void WebViewBox::showSettings()
{
    const WebSettings s = FView ? FView->settings() : WebSettings{};
    // The old value is put back at the end instead of false: when the view signals a change during
    // edit or renew, this runs nested and the outer guard must stay on.
    const bool editing = std::exchange(FEditing, true);
    EnabledCheckBox->setChecked(s.enabled);
    AddressEdit->setText(s.address);
    PortEdit->setText(QString::number(s.port));
    CertificateFileEdit->setText(s.certificateFile);
    KeyFileEdit->setText(s.keyFile);
    ViewTokenEdit->setText(s.viewToken);
    OperateTokenEdit->setText(s.operateToken);
    FEditing = editing;
}

void WebViewBox::showStatus()
{
    const QUrl url = FView ? FView->address() : QUrl();
    if (url.isValid() && !url.isEmpty()) {
        // Escaped for use in the markup: an address with "?a=1&b=2" needs its & written as &amp;.
        // The one arg call fills both places of %1.
        const QString text = url.toString().toHtmlEscaped();
        LinkLabel->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(text));
    } else {
        LinkLabel->setText(FView ? FView->status().toHtmlEscaped() : QString());
    }
    LinkLabel->setToolTip(FView ? FView->status() : QString());
}

// FView must not be null; edit and renew check it first. A returned text is the reason for the
// refusal and opens the message.
bool WebViewBox::apply(const WebSettings &s)
{
    if (const std::optional<QString> problem = FView->setSettings(s)) {
        MessageBoxes::showError(this, tr("%1; the browser view's settings stay as they were.").arg(*problem));
        return false;
    }
    return true;
}

void WebViewBox::edit()
{
    // The message box takes the focus, which finishes the edit a second time.
    if (!FView || FEditing)
        return;
    FEditing = true;
    // Starts from the view's present settings, so that what this method does not read from a
    // control, such as the two tokens, is kept.
    WebSettings s = FView->settings();
    s.enabled = EnabledCheckBox->isChecked();
    s.address = AddressEdit->text().trimmed();
    bool ok = false;
    // ok is false for empty text, "80a" or a number too large for an int, and then nothing of this
    // edit is applied. 70000 is a number, so it passes here and goes on to setSettings.
    s.port = PortEdit->text().trimmed().toInt(&ok);
    s.certificateFile = CertificateFileEdit->text().trimmed();
    s.keyFile = KeyFileEdit->text().trimmed();
    if (!ok)
        MessageBoxes::showError(this, tr("Port \"%1\" is not a number; the browser view's settings stay as they were.")
                                          .arg(PortEdit->text()));
    else
        apply(s);
    FEditing = false;
    showSettings();
    showStatus();
}

void WebViewBox::renew(bool operate)
{
    if (!FView || FEditing)
        return;
    FEditing = true;
    // The conditional below yields a reference to one of the two tokens in s, so only that one is
    // replaced and the other stays valid.
    WebSettings s = FView->settings();
    (operate ? s.operateToken : s.viewToken) = generateWebToken();
    apply(s);
    FEditing = false;
    showSettings();
}
