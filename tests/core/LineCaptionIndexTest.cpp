// The caption index against the rule it stands for: a scan of the lines from the
// top, lower-casing both texts by the default locale.
#include "LineCaptionIndex.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>

namespace {

std::optional<int> scan(const QStringList &captions, int count, const QString &caption)
{
    const QLocale locale;
    for (int i = 0; i < count; ++i) {
        if (locale.toLower(captions[i]) == locale.toLower(caption))
            return i;
    }
    return std::nullopt;
}

std::optional<int> indexed(LineCaptionIndex &index, const QStringList &captions, int count, const QString &caption)
{
    return index.find(caption, count, [&](int i) -> std::optional<QString> { return captions[i]; });
}

class RestoreLocale : public ::testing::Test
{
protected:
    void TearDown() override { QLocale::setDefault(FSaved); }

private:
    QLocale FSaved;
};

using LineCaptionIndexTest = RestoreLocale;

TEST_F(LineCaptionIndexTest, AnswersAsTheScanDoesForRandomCaptionsCountsAndEdits)
{
    // Few distinct words in mixed case, so duplicates and case variants abound.
    const QStringList words{QStringLiteral("Speed"),
                            QStringLiteral("SPEED"),
                            QStringLiteral("Temp"),
                            QStringLiteral("tEMP"),
                            QString(),
                            QStringLiteral(" Temp"),
                            QStringLiteral("Straße"),
                            QStringLiteral("STRASSE"),
                            QStringLiteral("Ölstand"),
                            QStringLiteral("öLSTAND"),
                            QStringLiteral("a=b"),
                            QStringLiteral("A")};
    QRandomGenerator random(20261215);
    const auto word = [&] { return words[random.bounded(int(words.size()))]; };

    QStringList captions;
    for (int i = 0; i < 60; ++i)
        captions.append(word());
    LineCaptionIndex index;
    for (int round = 0; round < 300; ++round) {
        // Lines come and go and captions change, each followed by invalidate() as
        // the forms do; counts change without it.
        const int count = random.bounded(int(captions.size()) + 1);
        if (random.bounded(3) == 0) {
            captions[random.bounded(int(captions.size()))] = word();
            index.invalidate();
        }
        const QString wanted = word();
        ASSERT_EQ(indexed(index, captions, count, wanted), scan(captions, count, wanted))
            << "round " << round << " count " << count << " caption " << wanted.toStdString();
    }
}

TEST_F(LineCaptionIndexTest, ManyLinesAnswerAsTheScanDoes)
{
    // Enough captions that many share the first slot they are hashed to, some of
    // them twice in another case, some not ASCII.
    QStringList captions;
    for (int i = 0; i < 1500; ++i) {
        if (i % 11 == 0)
            captions.append(QStringLiteral("LINE%1").arg(i - 1)); // the one above, in capitals
        else if (i % 13 == 0)
            captions.append(QStringLiteral("Öl%1").arg(i));
        else
            captions.append(QStringLiteral("Line%1").arg(i));
    }
    QStringList lowered;
    for (const QString &c : captions)
        lowered.append(QLocale().toLower(c));
    const auto scanLowered = [&](const QString &wanted) -> std::optional<int> {
        const qsizetype at = lowered.indexOf(QLocale().toLower(wanted));
        return at < 0 ? std::nullopt : std::optional<int>(int(at));
    };
    LineCaptionIndex index;
    for (int i = 0; i < 1600; i += 3) {
        for (const QString &wanted : {QStringLiteral("line%1").arg(i), QStringLiteral("LINE%1").arg(i),
                                      QStringLiteral("öL%1").arg(i), QStringLiteral("Line%1 ").arg(i)})
            ASSERT_EQ(indexed(index, captions, int(captions.size()), wanted), scanLowered(wanted))
                << wanted.toStdString();
    }
}

TEST_F(LineCaptionIndexTest, FollowsAChangeOfTheDefaultLocale)
{
    // Turkish lower-cases "I" to a dotless i, so "TITLE" and "title" part ways.
    const QStringList captions{QStringLiteral("TITLE"), QStringLiteral("title")};
    LineCaptionIndex index;
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::Turkish, QLocale::Turkey), QLocale(QLocale::German)}) {
        QLocale::setDefault(locale);
        SCOPED_TRACE(locale.name().toStdString());
        for (const QString &wanted : {QStringLiteral("title"), QStringLiteral("TITLE"), QStringLiteral("tıtle")})
            EXPECT_EQ(indexed(index, captions, 2, wanted), scan(captions, 2, wanted)) << wanted.toStdString();
    }
}

TEST_F(LineCaptionIndexTest, SkipsLinesThatDoNotExist)
{
    LineCaptionIndex index;
    const QStringList captions{QStringLiteral("Gone"), QStringLiteral("gone")};
    const auto found = index.find(QStringLiteral("GONE"), 2, [&](int i) -> std::optional<QString> {
        if (i == 0)
            return std::nullopt;
        return captions[i];
    });
    EXPECT_EQ(found, std::optional<int>(1));
}

} // namespace
