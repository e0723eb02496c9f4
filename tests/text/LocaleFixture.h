#pragma once
// Runs each test under a decimal-point and a decimal-comma locale, restoring
// the default locale afterwards.

#include <gtest/gtest.h>

#include <QLocale>

enum class TestLocale { EnglishUS, GermanDE };

class LocaleTest : public ::testing::TestWithParam<TestLocale>
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(german() ? QLocale(QLocale::German, QLocale::Germany)
                                     : QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(FSaved); }

    bool german() const { return GetParam() == TestLocale::GermanDE; }
    // The expectation for the locale in force.
    template<typename T>
    T pick(T english, T germanText) const
    {
        return german() ? germanText : english;
    }

private:
    QLocale FSaved;
};

inline std::string localeName(const ::testing::TestParamInfo<TestLocale> &info)
{
    return info.param == TestLocale::GermanDE ? "de_DE" : "en_US";
}

#define ORVANE_BOTH_LOCALES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Locales, Suite, ::testing::Values(TestLocale::EnglishUS, TestLocale::GermanDE), localeName)
