/*
 * Checks the rules that decide who may see or change the panel over the web. A token is taken from
 * a header or a cookie, matched against the two configured ones and turned into a role. The origin
 * of a request is judged apart from its token. The tests call free functions with literal inputs,
 * so they share no state and can run in any order.
 */
#include "WebAccess.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace webaccess;

TEST(WebAccess, TokensCompareWholeWhateverTheirLengths)
{
    EXPECT_TRUE(constantTimeEquals("abcdef", "abcdef"));
    EXPECT_TRUE(constantTimeEquals("", ""));
    // Each entry fails in its own way: last character, one short, one too long, empty, letter
    // case. A comparison over the common length alone would accept the second and third.
    for (const char *other : {"abcdeg", "abcde", "abcdefg", "", "Abcdef"})
        EXPECT_FALSE(constantTimeEquals("abcdef", other)) << other;
}

TEST(WebAccess, EachTokenGivesItsRoleAndNoEmptyTokenGivesAny)
{
    WebSettings s;
    s.viewToken = QStringLiteral("view-token-0123456789");
    s.operateToken = QStringLiteral("operate-token-0123456789");
    // The two near misses are the view token with one character cut off and one added, so neither
    // a prefix nor an extension earns a role.
    struct Case
    {
        QByteArray token;
        WebRole role;
    } const cases[] = {{"view-token-0123456789", WebRole::View},
                       {"operate-token-0123456789", WebRole::Operate},
                       {"view-token-012345678", WebRole::None},
                       {"view-token-01234567890", WebRole::None},
                       {"", WebRole::None}};
    for (const Case &c : cases)
        EXPECT_EQ(roleOfToken(c.token, s), c.role) << c.token.constData();

    // Without an operate token nothing can be changed, and an empty token is no key.
    s.operateToken.clear();
    // Both sides are empty here, and empty equals empty in a plain comparison, so the role lookup
    // has to rule out an unset token itself.
    EXPECT_EQ(roleOfToken("", s), WebRole::None);
    EXPECT_EQ(roleOfToken("operate-token-0123456789", s), WebRole::None);
    EXPECT_EQ(roleOfToken("view-token-0123456789", s), WebRole::View);
}

TEST(WebAccess, TheTokenIsReadFromTheHeaderOrTheCookie)
{
    EXPECT_EQ(bearerToken("Bearer abc"), "abc");
    // The scheme matches in either case, and blanks around the token are not part of it.
    EXPECT_EQ(bearerToken("bearer  abc "), "abc");
    EXPECT_EQ(bearerToken("Basic abc"), "");
    EXPECT_EQ(bearerToken("Bearer"), "");
    EXPECT_EQ(bearerToken(""), "");
    EXPECT_EQ(cookieToken("a=1; orvane_token=xyz; b=2"), "xyz");
    EXPECT_EQ(cookieToken("orvane_token=xyz"), "xyz");
    // The cookie's name has to match whole; a search for the text "orvane_token=" would wrongly
    // find a token here.
    EXPECT_EQ(cookieToken("not_orvane_token=xyz"), "");
    EXPECT_EQ(cookieToken(""), "");
}

TEST(WebAccess, TheLoginCookieIsHttpOnlyStrictAndSecureUnderTls)
{
    EXPECT_EQ(loginCookie("t", false), "orvane_token=t; Path=/; HttpOnly; SameSite=Strict");
    EXPECT_EQ(loginCookie("t", true), "orvane_token=t; Path=/; HttpOnly; SameSite=Strict; Secure");
    // An empty token makes the logout form: Max-Age=0 tells the browser to drop the cookie at
    // once.
    EXPECT_EQ(loginCookie("", false), "orvane_token=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
}

TEST(WebAccess, OnlyThePanelsOwnOriginMayChangeIt)
{
    // With an origin given, scheme, host and port must all fit tls and host, so port 8703 against
    // 8702 is refused. With none, fetchSite decides: empty and "none" pass, while "same-site"
    // fails because another port on the same host also counts as the same site.
    struct Case
    {
        const char *origin;
        const char *fetchSite;
        const char *host;
        bool tls;
        bool allowed;
    } const cases[] = {
        {"", "", "127.0.0.1:8702", false, true}, // a program such as curl
        {"http://127.0.0.1:8702", "same-origin", "127.0.0.1:8702", false, true},
        {"HTTP://127.0.0.1:8702", "", "127.0.0.1:8702", false, true},
        {"https://127.0.0.1:8702", "", "127.0.0.1:8702", true, true},
        {"http://127.0.0.1:8702", "", "127.0.0.1:8702", true, false}, // scheme differs
        {"http://evil.example", "cross-site", "127.0.0.1:8702", false, false},
        {"http://127.0.0.1:8703", "", "127.0.0.1:8702", false, false},
        {"null", "", "127.0.0.1:8702", false, false},
        {"http://127.0.0.1:8702", "", "", false, false},
        {"", "cross-site", "127.0.0.1:8702", false, false},
        {"", "same-site", "127.0.0.1:8702", false, false},
        {"", "none", "127.0.0.1:8702", false, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sameOrigin(c.origin, c.fetchSite, c.host, c.tls), c.allowed)
            << c.origin << " / " << c.fetchSite << " / " << c.host << " tls " << c.tls;
}
