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

// The grid and the lookup list both take their text from here, so the two cannot drift apart.
QString caption(int i)
{
    return QStringLiteral("Measured value %1").arg(i);
}

// The forms with the defaults applied, then 1,000 lines captioned from the grid;
// built by the first benchmark that runs.
void buildPanel(Forms &forms)
{
    // Every benchmark calls this first, and the library may run a benchmark function several times
    // while it settles on an iteration count. The forms are shared, so any later call finds them
    // and leaves them as they are.
    if (forms.main())
        return;
    MessageBoxes::setHandler([](const MessageBoxes::Request &) { return MessageBoxes::Answer::Ok; });
    forms.create({QStringLiteral("/nonexistent/bench.arx")});
    TfrmMain *window = forms.main();
    TfrmConfiguration *dialog = forms.configuration();
    window->show();
    window->StartTimerTimer();

    TArxXInifile grid(QStringLiteral("Tabulon2X"));
    for (int i = 0; i < Lines; ++i) {
        // Sections count from 1 and captions from 0: Item1 holds "Measured value 0", Item1000
        // holds "Measured value 999".
        const QString section = QStringLiteral("Item%1").arg(i + 1);
        grid.AddSection(QString(), section);
        grid.AddTextProperty(section, QStringLiteral("Key"), caption(i));
        grid.AddTextProperty(section, QStringLiteral("Value"), QStringLiteral("bar"));
    }
    dialog->CaptionsTabulon->setConfigXML(grid.ArxXml());
    dialog->NoOfLinesUpDown->setPosition(Lines);
    dialog->NoOfLinesUpDownClick();
    for (int i = 0; i < Lines; ++i)
        window->LinePanels()[i]->NX->setStrValue(QString::number(i * 1.25));
}

void BM_RebuildLines(benchmark::State &state, Forms *forms)
{
    buildPanel(*forms);
    TfrmConfiguration *dialog = forms->configuration();
    for (auto _ : state) {
        // Going through 0 makes every iteration drop all lines and build them again, so the time
        // covers both. Ending at the full count leaves the panel ready for the benchmarks that
        // follow.
        dialog->NoOfLinesUpDown->setPosition(0);
        dialog->NoOfLinesUpDownClick();
        dialog->NoOfLinesUpDown->setPosition(Lines);
        dialog->NoOfLinesUpDownClick();
    }
    state.counters["lines"] = forms->main()->LineCount();
}

void BM_LayoutLines(benchmark::State &state, Forms *forms)
{
    buildPanel(*forms);
    TfrmConfiguration *dialog = forms->configuration();
    // The user steps "Position - First Caption:": every line moves.
    int top = 10;
    for (auto _ : state) {
        // Alternates 11, 10, 11 and so on, so that no iteration sets the position already in
        // place.
        top = top == 10 ? 11 : 10;
        dialog->PosFirstCaptionUpDown->setPosition(top);
    }
    state.counters["lines"] = forms->main()->LineCount();
}

void BM_ApplyCaptionsAndFormatStrings(benchmark::State &state, Forms *forms)
{
    buildPanel(*forms);
    TfrmConfiguration *dialog = forms->configuration();
    for (auto _ : state) {
        dialog->ApplyCaptions();
        dialog->ApplyFormatStrings();
    }
    state.counters["lines"] = forms->main()->LineCount();
}

void BM_FindLineByCaption(benchmark::State &state, Forms *forms)
{
    buildPanel(*forms);
    TfrmConfiguration *dialog = forms->configuration();
    // Mixed letter case, and one wanted caption in ten names no line.
    QStringList wanted;
    // The fixed seed gives the same captions in every run, which keeps runs comparable.
    QRandomGenerator random(7);
    for (int i = 0; i < 4096; ++i) {
        // Draws 0 to 1099. Numbers below 1000 name a line; 1042, say, becomes "Unknown 1042".
        const int line = int(random.bounded(Lines + Lines / 10));
        const QString text = line < Lines ? caption(line) : QStringLiteral("Unknown %1").arg(line);
        wanted.append(i % 2 ? text.toUpper() : text);
    }
    TNumira *found = nullptr;
    qint64 hits = 0;
    for (auto _ : state) {
        // Each iteration starts again at the first caption and goes through the 4096 entries 24
        // times, then through the first 1696, so all iterations do the same work.
        for (int i = 0; i < Lookups; ++i)
            hits += dialog->FindLineByCaption(wanted[i % wanted.size()], found);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * Lookups);
    // Hits per round, not in total: roughly 91,000 of the 100,000 when every known caption is
    // found in either letter case.
    state.counters["hits"] = benchmark::Counter(double(hits) / double(state.iterations()));
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which chooses its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Forms forms;
    benchmark::RegisterBenchmark("BM_RebuildLines", BM_RebuildLines, &forms)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LayoutLines", BM_LayoutLines, &forms)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ApplyCaptionsAndFormatStrings", BM_ApplyCaptionsAndFormatStrings, &forms)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FindLineByCaption", BM_FindLineByCaption, &forms)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The forms go while the QApplication still exists, since widgets must not outlive it.
    forms.destroy();
    return 0;
}
