/*
 * Follows the web view's settings from the plain struct to the saved configuration. The first
 * tests call the free functions that check settings, make tokens and convert to and from the
 * section's text, without a session. The later ones attach a WebView to a PanelSession and watch
 * the section appear in the document's text or take effect from it. Saving means collecting the
 * settings, building the document and then reading its store; loading means handing over the text
 * and then applying the sections.
 */
#include "WebSettings.h"
#include "WebView.h"

#include "Arx.h"
#include "ConfigurationDocument.h"
#include "PanelSession.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

TEST(WebSettings, TheCheckNamesWhatIsWrong)
{
    // Starts from fresh defaults on each call, so changes never add up from one case to the next.
    const auto with = [](auto change) {
        WebSettings s;
        change(s);
        return checkWebSettings(s);
    };
    // The defaults must pass, or a case below could fail for a reason other than its own change.
    EXPECT_EQ(checkWebSettings(WebSettings{}), std::nullopt);
    EXPECT_EQ(with([](WebSettings &s) { s.address = QStringLiteral("::1"); }), std::nullopt);
    struct Case
    {
        // A plain function pointer, which lambdas without captures convert to; one that captures
        // would not compile in this table.
        void (*change)(WebSettings &);
        // Only a fragment of the message, so the wording around it can change without breaking the
        // test.
        const char *says;
    } const cases[] = {
        {[](WebSettings &s) { s.address = QStringLiteral("localhost"); }, "no IP address"},
        {[](WebSettings &s) { s.port = 0; }, "not between 1 and 65535"},
        {[](WebSettings &s) { s.port = 65536; }, "not between 1 and 65535"},
        {[](WebSettings &s) { s.viewToken = QStringLiteral("short"); }, "at least 16"},
        {[](WebSettings &s) { s.operateToken = QStringLiteral("has a blank in it, too"); }, "printable ASCII"},
        {[](WebSettings &s) { s.viewToken = s.operateToken = QStringLiteral("the-same-token-twice"); }, "differ"},
        {[](WebSettings &s) { s.certificateFile = QStringLiteral("cert.pem"); }, "both"},
        {[](WebSettings &s) { s.keyFile = QStringLiteral("key.pem"); }, "both"},
    };
    for (const Case &c : cases) {
        const std::optional<QString> problem = with(c.change);
        // Stops the test here, since the next line dereferences the optional.
        ASSERT_TRUE(problem) << c.says;
        EXPECT_TRUE(problem->contains(QLatin1String(c.says))) << problem->toStdString();
    }
}

TEST(WebSettings, TokensAreLongRandomAndDifferent)
{
    // The set drops duplicates, so a size of 50 after 50 insertions means that no token came
    // twice.
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString token = generateWebToken();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(token).hasMatch()) << token.toStdString();
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 50);
}

TEST(WebSettings, TheSectionReadsBackWhatItWrote)
{
    WebSettings s;
    s.enabled = true;
    s.address = QStringLiteral("::1");
    s.port = 9000;
    s.viewToken = QStringLiteral("view-token-0123456789");
    s.operateToken = QStringLiteral("operate-token-0123456789");
    // The quotes inside the path would end the attribute's value early if they were written
    // unescaped.
    s.certificateFile = QStringLiteral("/etc/orvane/cert \"quoted\".pem");
    s.keyFile = QStringLiteral("key.pem");
    EXPECT_EQ(webSettingsFromBag(webSettingsToBag(s)), s);
    // Keys the text lacks keep the base's values.
    WebSettings base;
    // The text below names only Enabled, so a port of 1234 can come from nowhere but this base.
    base.port = 1234;
    const QString onlyEnabled =
        QStringLiteral("<ARX name=\"WebView\"><NTP_BOOL name=\"Enabled\" value=\"true\"/></ARX>");
    const WebSettings read = webSettingsFromBag(onlyEnabled, base);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.port, 1234);
    EXPECT_THROW(webSettingsFromBag(QStringLiteral("no bag")), ArxError);
}

// The view's section in the session's document.
class WebSection : public ::testing::Test
{
protected:
    // Collects afresh on each call, so the text shows the session as it is now. The build has to
    // come before the store is read, or the text would be that of the previous build.
    QString built()
    {
        session.document().build(session.collectSettings());
        return session.document().store().ArxXml();
    }

    // A fixture member, so it outlives the views that the tests create on it as locals.
    PanelSession session;
};

TEST_F(WebSection, APanelThatDoesNotUseTheViewSavesAsWithoutIt)
{
    // Taken before any view exists, as the baseline for a view that is present but not enabled.
    const QString without = built();
    {
        WebView view(session);
        EXPECT_EQ(built(), without);
        EXPECT_FALSE(without.contains(QLatin1String("WebView")));
        // Enabling it generates both tokens, and the section is written from then on.
        WebSettings on;
        on.enabled = true;
        ASSERT_EQ(view.setSettings(on), std::nullopt);
        // Two hex digits per byte. The settings passed in named no tokens, so both were filled in
        // by setSettings.
        EXPECT_EQ(view.settings().viewToken.size(), 2 * WebSettings::TokenBytes);
        EXPECT_EQ(view.settings().operateToken.size(), 2 * WebSettings::TokenBytes);
        EXPECT_NE(view.settings().viewToken, view.settings().operateToken);
        const QString with = built();
        EXPECT_TRUE(with.contains(QLatin1String("<ARX name=\"WebView\">")));
        EXPECT_TRUE(with.contains(view.settings().operateToken));

        const QString before = view.settings().viewToken;
        view.renewTokens();
        EXPECT_NE(view.settings().viewToken, before);

        // A setting the check refuses changes nothing.
        WebSettings bad = view.settings();
        // The rest is a copy of settings already accepted, so the port alone causes the refusal.
        // The port was never set before, which is why the default is expected afterwards.
        bad.port = 0;
        EXPECT_TRUE(view.setSettings(bad));
        EXPECT_EQ(view.settings().port, WebSettings::DefaultPort);
    }
}

TEST_F(WebSection, AFileWithTheSectionTurnsTheViewOnAndABadOneIsRefused)
{
    // Created before the load, so the values seen below arrive through applySections and not
    // through the constructor.
    WebView view(session);
    // Wraps a section in a whole document and hands it over as a successful read, so no file is
    // needed. The view sees the section only after the second step, applySections.
    const auto load = [this](const QString &section) {
        ConfigurationRead read;
        read.status = ConfigurationRead::Status::Ok;
        read.text = QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n"
                                   "<ARX name=\"Orvane\">\r\n%1</ARX>\r\n")
                        .arg(section);
        session.document().load(read);
        session.document().applySections();
    };
    load(QStringLiteral("<ARX name=\"WebView\"><NTP_BOOL name=\"Enabled\" value=\"true\"/>"
                        "<NTP_INT name=\"Port\" value=\"9123\"/>"
                        "<NTP_TXT name=\"ViewToken\" value=\"view-token-0123456789\"/></ARX>\r\n"));
    EXPECT_FALSE(session.document().rejected());
    EXPECT_TRUE(view.settings().enabled);
    EXPECT_EQ(view.settings().port, 9123);
    EXPECT_EQ(view.settings().viewToken, QStringLiteral("view-token-0123456789"));
    // The section enabled the view but gave no operate token, so one was generated; the view token
    // it did give was kept.
    EXPECT_EQ(view.settings().operateToken.size(), 2 * WebSettings::TokenBytes);

    load(QStringLiteral("<ARX name=\"WebView\"><NTP_INT name=\"Port\" value=\"70000\"/></ARX>\r\n"));
    EXPECT_TRUE(session.document().rejected());
    // The default and not 9123: a refused section does not leave the values of the earlier load in
    // force.
    EXPECT_EQ(view.settings().port, WebSettings::DefaultPort);
}
