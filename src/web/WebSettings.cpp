/*
 * Checks the web view's settings, makes new tokens and turns the settings into a bag text and
 * back. Writing and reading share the key constants below, so after a key is renamed, a text saved
 * before falls back to the base value for it. Reading checks no value: the result still has to
 * pass checkWebSettings, which stops at the first problem it finds.
 */
#include "WebSettings.h"

#include "Arx.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRandomGenerator>

#include <array>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("WebSettings", text);
}

const QString KeyEnabled = QStringLiteral("Enabled");
const QString KeyAddress = QStringLiteral("Address");
const QString KeyPort = QStringLiteral("Port");
const QString KeyViewToken = QStringLiteral("ViewToken");
const QString KeyOperateToken = QStringLiteral("OperateToken");
const QString KeyCertificateFile = QStringLiteral("CertificateFile");
const QString KeyKeyFile = QStringLiteral("KeyFile");

std::optional<QString> tokenProblem(const QString &token, const QString &name)
{
    // Empty is no problem here: WebView::setSettings fills in an empty token when the view is
    // enabled.
    if (token.isEmpty())
        return std::nullopt;
    if (token.size() < WebSettings::MinTokenChars)
        return tr("The %1 token must have at least %2 characters").arg(name).arg(WebSettings::MinTokenChars);
    for (const QChar c : token) {
        // Leaves 0x21 to 0x7e, from the exclamation mark to the tilde, so a blank, a tab or an
        // accented letter is refused.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return tr("The %1 token may hold printable ASCII characters only, no blanks").arg(name);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> checkWebSettings(const WebSettings &s)
{
    // Parsed for the check alone. setAddress takes numeric text, so a host name such as localhost
    // is refused.
    QHostAddress address;
    if (!address.setAddress(s.address))
        return tr("\"%1\" is no IP address to listen on (e.g. 127.0.0.1)").arg(s.address);
    if (s.port < 1 || s.port > 65535)
        return tr("The web view's port %1 is not between 1 and 65535").arg(s.port);
    if (auto problem = tokenProblem(s.viewToken, tr("view")))
        return problem;
    if (auto problem = tokenProblem(s.operateToken, tr("operate")))
        return problem;
    // A client's role is found from its token, so equal tokens would leave the role undecided. Two
    // empty ones pass.
    if (!s.viewToken.isEmpty() && s.viewToken == s.operateToken)
        return tr("The view and the operate token must differ");
    // True when exactly one of the two is named.
    if (s.certificateFile.isEmpty() != s.keyFile.isEmpty())
        return tr("TLS needs both a certificate file and a key file");
    return std::nullopt;
}

QString generateWebToken()
{
    // 32 bytes are 8 words of 4 bytes and give 64 hex digits, well past the 16 characters
    // tokenProblem asks for.
    std::array<quint32, WebSettings::TokenBytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof words)).toHex());
}

QString webSettingsToBag(const WebSettings &s)
{
    TArx bag;
    bag.SetName(WebSettings::SectionName);
    const QString root;
    bag.AddBooleanProperty(root, KeyEnabled, s.enabled);
    bag.AddTextProperty(root, KeyAddress, s.address);
    bag.AddIntegerProperty(root, KeyPort, s.port);
    bag.AddTextProperty(root, KeyViewToken, s.viewToken);
    bag.AddTextProperty(root, KeyOperateToken, s.operateToken);
    bag.AddTextProperty(root, KeyCertificateFile, s.certificateFile);
    bag.AddTextProperty(root, KeyKeyFile, s.keyFile);
    return bag.ArxXml();
}

WebSettings webSettingsFromBag(const QString &text, const WebSettings &base)
{
    TArx bag;
    bag.SetArxXml(text);
    WebSettings s = base;
    const QString root;
    const auto readText = [&](const QString &key, QString &out) {
        if (bag.PropertyExists(root, key))
            out = bag.TextPropertyValue(root, key);
    };
    if (bag.PropertyExists(root, KeyEnabled))
        s.enabled = bag.BooleanPropertyValue(root, KeyEnabled);
    if (bag.PropertyExists(root, KeyPort))
        s.port = bag.IntegerPropertyValue(root, KeyPort);
    readText(KeyAddress, s.address);
    readText(KeyViewToken, s.viewToken);
    readText(KeyOperateToken, s.operateToken);
    readText(KeyCertificateFile, s.certificateFile);
    readText(KeyKeyFile, s.keyFile);
    return s;
}
