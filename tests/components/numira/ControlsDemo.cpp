// A panel of value lines above a grid editor, as the program shows them.
// With --screenshot FILE it renders offscreen into FILE and quits.

#include "TNumira.h"
#include "TTabulon2.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCommandLineParser>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <random>

namespace {

// One row of sample data, used twice: the panel shows all four members, the grid only caption and
// dimension. The texts are UTF-8 because of the degree sign and the superscript.
struct Line
{
    const char *caption;
    // Padded to six characters, as the "%6.2f" of the live update writes it, so the text keeps its
    // width when it starts to change.
    const char *value;
    const char *dimension;
    TColor tag;
};

const Line Lines[] = {
    {"Supply temperature", " 71.35", "°C", 0x0000C000}, {"Return temperature", " 48.90", "°C", 0x0000C000},
    {"Pressure", "  2.41", "bar", 0x000000FF},          {"Flow", " 12.60", "m³/h", 0x0000C0FF},
    {"Valve position", " 63.00", "%", clNone},
};

// Parents own all the widgets made here. The caller gets the value lines in a list of plain
// pointers, valid as long as the panel lives.
QWidget *makePanel(QWidget *parent, QList<TNumira *> &lines)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("MainPanel"));
    // A child widget does not paint its own window colour unless this is set, so the silver
    // palette would have no effect.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, ColorToQColor(clSilver));
    panel->setPalette(palette);

    auto *title = new QLabel(QStringLiteral("Boiler house 2"), panel);
    title->setObjectName(QStringLiteral("TitleLabel"));
    QFont titleFont(QStringLiteral("MS Sans Serif"));
    // Picks another sans serif family where the named font is not installed.
    titleFont.setStyleHint(QFont::SansSerif);
    titleFont.setPointSize(24);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: #ff0000"));
    title->setAlignment(Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 13, 20, 10);
    layout->setSpacing(4);
    layout->addWidget(title);
    layout->addSpacing(2);
    for (const Line &l : Lines) {
        auto *line = new TNumira(panel);
        line->setCaptionString(QString::fromUtf8(l.caption));
        line->setStrValue(QString::fromUtf8(l.value));
        line->setDimension(QString::fromUtf8(l.dimension));
        line->setTagColor(l.tag);
        line->setMinimumHeight(56);
        layout->addWidget(line);
        lines.append(line);
    }
    return panel;
}

// Fills the grid from the same rows as the panel, with the caption as the key and the dimension as
// its value.
TTabulon2 *makeGrid(QWidget *parent)
{
    auto *grid = new TTabulon2(parent);
    grid->setObjectName(QStringLiteral("CaptionsTabulon"));
    grid->setColumnTitles(QStringLiteral("Caption"), QStringLiteral("Dimension"));
    for (const Line &l : Lines)
        grid->SetValueOf(QString::fromUtf8(l.caption), QString::fromUtf8(l.dimension));
    return grid;
}

} // namespace

int main(int argc, char **argv)
{
    QString screenshot;
    // The platform plugin is chosen when QApplication is constructed, so the option has to be
    // found before the parser can run. The bound keeps argv[i + 1] within the arguments; a last
    // --screenshot without a file is left to the parser.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--screenshot") == 0)
            screenshot = QString::fromLocal8Bit(argv[i + 1]);
    }
    // A platform set in the environment takes precedence over offscreen.
    if (!screenshot.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("screenshot"), QStringLiteral("Render the window into FILE and quit."),
                      QStringLiteral("FILE")});
    parser.process(app);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Orvane controls"));
    QList<TNumira *> lines;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(8);
    layout->addWidget(makePanel(&window, lines));
    auto *grid = makeGrid(&window);
    layout->addWidget(grid, 1);
    window.resize(560, 620);
    window.show();

    if (!screenshot.isEmpty()) {
        // The delay lets the event loop show and lay out the window before it is grabbed.
        // Capturing by reference holds because exec() runs while these locals still exist.
        QTimer::singleShot(100, &app, [&] {
            const bool saved = window.grab().save(screenshot);
            std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "could not write",
                         qPrintable(screenshot));
            app.exit(saved ? 0 : 1);
        });
        return app.exec();
    }

    // Live values, so the frame-capped repaint can be watched.
    std::mt19937 random(7);
    // Each tick adds noise to the value shown last, so the values wander away from their start.
    // The fixed seed repeats the same sequence in each run.
    std::normal_distribution<double> noise(0.0, 0.15);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &window, [&] {
        for (TNumira *line : lines) {
            bool ok = false;
            const double v = line->strValue().toDouble(&ok);
            if (ok)
                line->setStrValue(QString::asprintf("%6.2f", v + noise(random)));
        }
    });
    ticker.start(5);
    return app.exec();
}
