// Cost of one value text: formatting a received number and reading a shown one.
#include "ReadNumber.h"
#include "ValueFormat.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLocale>

namespace {

// Shared loop of the four format benchmarks. The QString is built once, before timing starts, so a
// pass covers FormatFloat and little else.
void formatWith(benchmark::State &state, const char *format)
{
    const QString f = QString::fromLatin1(format);
    double v = 3.14159;
    for (auto _ : state) {
        FormatResult r = FormatFloat(f, v);
        benchmark::DoNotOptimize(r);
        // Gives each pass a new argument. From 3.14159 the value passes 1000 after about 997,000
        // passes, so the length of the text can depend on the iteration count.
        v += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FormatFloat_Fixed(benchmark::State &state)
{
    formatWith(state, "%6.2f");
}
void BM_FormatFloat_General(benchmark::State &state)
{
    formatWith(state, "%g");
}
void BM_FormatFloat_Thousands(benchmark::State &state)
{
    formatWith(state, "%n");
}
void BM_FormatFloat_Currency(benchmark::State &state)
{
    formatWith(state, "%m");
}

void BM_ReadNumber(benchmark::State &state)
{
    // What "%6.2f" makes of 3.14: four characters padded to six, so reading includes the leading
    // spaces.
    const QString text = QStringLiteral("  3.14");
    for (auto _ : state) {
        auto v = ReadNumber(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ReadNumber_Rejected(benchmark::State &state)
{
    // Holds a grouping comma and a trailing unit besides the digits.
    const QString text = QStringLiteral("1,234.5 rpm");
    for (auto _ : state) {
        auto v = ReadNumber(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}

// One re-format of a shown value: read it, format it again.
void BM_ReadThenFormat(benchmark::State &state)
{
    const QString format = QStringLiteral("%6.2f");
    const QString text = QStringLiteral("  3.14");
    for (auto _ : state) {
        // An empty result would be formatted as 0.
        FormatResult r = FormatFloat(format, ReadNumber(text).value_or(0));
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_FormatFloat_Fixed);
BENCHMARK(BM_FormatFloat_General);
BENCHMARK(BM_FormatFloat_Thousands);
BENCHMARK(BM_FormatFloat_Currency);
BENCHMARK(BM_ReadNumber);
BENCHMARK(BM_ReadNumber_Rejected);
BENCHMARK(BM_ReadThenFormat);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before the benchmarks run, so code using the default locale doesn't vary with the
    // machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Removes the flags it knows from argv; whatever remains ends the program with 1 before
    // anything is measured.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
