// Reading and writing a configuration-shaped bag: the root's plain keys, then N
// sections each holding a small section of a dozen properties.
#include "Arx.h"

#include <benchmark/benchmark.h>

namespace {

// Both benchmarks take their input from this text, so reading and writing are measured on the same
// content.
QString configuration(int sections)
{
    TArx arx;
    arx.SetName(QStringLiteral("Orvane"));
    // k % 3 picks the kind, giving 13 keys of each. Booleans fall on k = 0, 3, 6 and so on, so k %
    // 2 makes them alternate: Key0 is true, Key3 false.
    for (int k = 0; k < 39; ++k) {
        const QString key = QStringLiteral("Key%1").arg(k);
        switch (k % 3) {
        case 0:
            arx.AddBooleanProperty(QString(), key, k % 2 == 0);
            break;
        case 1:
            arx.AddIntegerProperty(QString(), key, 12632256 + k);
            break;
        default:
            // The ampersand has to be escaped in XML, so the text values are not all plain
            // copying.
            arx.AddTextProperty(QString(), key, QStringLiteral("Measured values & more"));
        }
    }
    for (int s = 1; s <= sections; ++s) {
        const QString name = QStringLiteral("Numira%1").arg(s);
        arx.AddSection(QString(), name);
        arx.AddSection(name, QStringLiteral("Display"));
        // A dot joins the nested names into one path, such as Numira3.Display; there Number2 holds
        // 3 * 100 + 2 = 302.
        const QString path = name + QStringLiteral(".Display");
        for (int p = 0; p < 4; ++p) {
            arx.AddBooleanProperty(path, QStringLiteral("Flag%1").arg(p), p % 2 == 0);
            arx.AddIntegerProperty(path, QStringLiteral("Number%1").arg(p), s * 100 + p);
            arx.AddTextProperty(path, QStringLiteral("Text%1").arg(p), QStringLiteral(u"Temperature %1 °C").arg(s));
        }
    }
    return arx.ArxXml();
}

void BM_ReadText(benchmark::State &state)
{
    const QString text = configuration(int(state.range(0)));
    for (auto _ : state) {
        // A new bag for each pass means every read starts from empty; its construction and
        // destruction fall within the measured time.
        TArx arx;
        arx.SetArxXml(text);
        benchmark::DoNotOptimize(arx);
    }
    state.counters["lines"] = double(text.count(u'\n'));
    // N is the number of sections, not of lines; the root's 39 keys add a constant cost whatever N
    // is.
    state.SetComplexityN(state.range(0));
}

void BM_WriteText(benchmark::State &state)
{
    TArx arx;
    // Building and parsing the text happens before the loop, so only ArxXml() and releasing its
    // string are timed.
    arx.SetArxXml(configuration(int(state.range(0))));
    for (auto _ : state) {
        QString text = arx.ArxXml();
        benchmark::DoNotOptimize(text);
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_ReadText)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_WriteText)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
