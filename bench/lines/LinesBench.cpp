// The value lines at their maximum of 1,000: rebuilding and laying them out,
// applying captions and format strings, and looking lines up by caption as the
// remote commands do, 100,000 lookups per round.
//
// Usage: bench_lines [Google Benchmark options]

#include "ArxXInifile.h"
#include "MessageBoxes.h"
#include "Program.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TTabulon2.h"
#include "TUpDown.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRandomGenerator>

namespace {

constexpr int Lines = 1000;
constexpr int Lookups = 100000;

QString caption(int i) { return QStringLiteral("Measured value %1").arg(i); }

// The forms with the defaults applied, then 1,000 lines captioned from the grid.
void buildPanel()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    MessageBoxes::setHandler([](const MessageBoxes::Request &) { return MessageBoxes::Answer::Ok; });
    CreateForms({QStringLiteral("/nonexistent/bench.arx")});
    frmMain->show();
    frmMain->StartTimerTimer();

    TArxXInifile grid(QStringLiteral("Tabulon2X"));
    for (int i = 0; i < Lines; ++i) {
        const QString section = QStringLiteral("Item%1").arg(i + 1);
        grid.AddSection(QString(), section);
        grid.AddTextProperty(section, QStringLiteral("Key"), caption(i));
        grid.AddTextProperty(section, QStringLiteral("Value"), QStringLiteral("bar"));
    }
    frmConfiguration->CaptionsTabulon->setConfigXML(grid.ArxXml());
    frmConfiguration->NoOfLinesUpDown->setPosition(Lines);
    frmConfiguration->NoOfLinesUpDownClick();
    for (int i = 0; i < Lines; ++i)
        frmMain->LinePanels[i]->NX->setStrValue(QString::number(i * 1.25));
}

void BM_RebuildLines(benchmark::State &state)
{
    buildPanel();
    for (auto _ : state) {
        frmConfiguration->NoOfLinesUpDown->setPosition(0);
        frmConfiguration->NoOfLinesUpDownClick();
        frmConfiguration->NoOfLinesUpDown->setPosition(Lines);
        frmConfiguration->NoOfLinesUpDownClick();
    }
    state.counters["lines"] = frmMain->LineCount;
}

void BM_LayoutLines(benchmark::State &state)
{
    buildPanel();
    // The user steps "Position - First Caption:": every line moves.
    int top = 10;
    for (auto _ : state) {
        top = top == 10 ? 11 : 10;
        frmConfiguration->PosFirstCaptionUpDown->setPosition(top);
    }
    state.counters["lines"] = frmMain->LineCount;
}

void BM_ApplyCaptionsAndFormatStrings(benchmark::State &state)
{
    buildPanel();
    for (auto _ : state) {
        frmConfiguration->ApplyCaptions();
        frmConfiguration->ApplyFormatStrings();
    }
    state.counters["lines"] = frmMain->LineCount;
}

void BM_FindLineByCaption(benchmark::State &state)
{
    buildPanel();
    // Mixed letter case, and one wanted caption in ten names no line.
    QStringList wanted;
    QRandomGenerator random(7);
    for (int i = 0; i < 4096; ++i) {
        const int line = int(random.bounded(Lines + Lines / 10));
        const QString text = line < Lines ? caption(line) : QStringLiteral("Unknown %1").arg(line);
        wanted.append(i % 2 ? text.toUpper() : text);
    }
    TNumira *found = nullptr;
    qint64 hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < Lookups; ++i)
            hits += frmConfiguration->FindLineByCaption(wanted[i % wanted.size()], found);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * Lookups);
    state.counters["hits"] = benchmark::Counter(double(hits) / double(state.iterations()));
}

BENCHMARK(BM_RebuildLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyCaptionsAndFormatStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLineByCaption)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyForms();
    return 0;
}
