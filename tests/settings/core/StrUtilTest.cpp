// Fields of delimited texts, and the split of dotted paths built on them.
#include "ArxXInifile.h"
#include "QtPrinters.h"
#include "StrUtil.h"

#include <gtest/gtest.h>

namespace {

// Runs four field functions over one table, where each row pairs a text and a field number n with
// the four expected answers, then checks SplitPath on dotted paths. Fields and delimiter positions
// count from 1, and position 0 means that no delimiter ends the field.
struct FieldRow
{
    const char *text;
    int n;
    int count;
    int delimiterPos;
    const char *fieldAt;
    const char *fieldsExcept;
};

TEST(StrUtil, FieldsOfDottedTexts)
{
    // In one.two.three, field 2 ends at the dot that is character 8, and taking it out leaves
    // one.three with a single dot. An n outside the fields (0, -1 or 4) gives an empty field and
    // the whole text as the rest. An empty text has no fields, but a lone dot has two empty ones.
    const FieldRow rows[] = {
        {"", 1, 0, 0, "", ""},
        {"", 3, 0, 0, "", ""},
        {"abc", 1, 1, 0, "abc", ""},
        {"abc", 2, 1, 0, "", "abc"},
        {"a.b", 1, 2, 2, "a", "b"},
        {"a.b", 2, 2, 0, "b", "a"},
        {"a.", 1, 2, 2, "a", ""},
        {"a.", 2, 2, 0, "", "a"},
        {".", 1, 2, 1, "", ""},
        {"a..b", 2, 3, 3, "", "a.b"},
        {"one.two.three", 2, 3, 8, "two", "one.three"},
        {"one.two.three", 3, 3, 0, "three", "one.two"},
        {"one.two.three", 4, 3, 0, "", "one.two.three"},
        {"one.two.three", 0, 3, 0, "", "one.two.three"},
        {"one.two.three", -1, 3, 0, "", "one.two.three"},
    };
    const QChar dot = u'.';
    for (const FieldRow &r : rows) {
        SCOPED_TRACE(std::string(r.text) + " n=" + std::to_string(r.n));
        const QString text = QString::fromUtf8(r.text);
        EXPECT_EQ(FieldCount(text, dot), r.count);
        EXPECT_EQ(DelimiterPos(text, r.n, dot), r.delimiterPos);
        EXPECT_EQ(FieldAt(text, r.n, dot), QString::fromUtf8(r.fieldAt));
        EXPECT_EQ(FieldsExcept(text, r.n, dot), QString::fromUtf8(r.fieldsExcept));
    }
}

TEST(StrUtil, SplitPathGivesParentAndLastName)
{
    // The split is at the last dot: a.b.c gives a.b and c.
    const std::tuple<const char *, const char *, const char *> rows[] = {
        {"", "", ""}, {"Numira1", "", "Numira1"}, {"a.b", "a", "b"}, {"a.b.c", "a.b", "c"}, {"a.", "a", ""},
    };
    for (const auto &[path, parent, last] : rows) {
        SCOPED_TRACE(path);
        const auto parts = TArxXInifile::SplitPath(QString::fromUtf8(path));
        EXPECT_EQ(parts.parent, QString::fromUtf8(parent));
        EXPECT_EQ(parts.last, QString::fromUtf8(last));
    }
}

} // namespace
