// The configuration file as a document, with plain parts in place of the panel's.
#include "Arx.h"
#include "ConfigurationDocument.h"
#include "PanelSettings.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

using Section = ConfigurationDocument::Section;
using Names = std::vector<const char *>;

// Spares the tables below a QStringLiteral around each name. fromLatin1 is enough because the
// lists hold plain ASCII names.
QStringList names(const Names &list)
{
    QStringList out;
    for (const char *name : list)
        out.append(QString::fromLatin1(name));
    return out;
}

// A part with a section: what it saves, what it was handed, and whether it refuses.
struct Part
{
    // Loading does not touch this value, it goes to loaded instead. A "own" in the store after a
    // load therefore came from save and not from the file.
    QString value = QStringLiteral("own");
    bool refuses = false;
    QStringList loaded; // the Value each load found, in order
};

// A bag text named root holding one text property Value.
QString bagText(const QString &root, const QString &value)
{
    // The root name matters: put at the root of a store, the bag becomes the section of that name,
    // so bagText("Bridge", "read") ends up as section Bridge with Value "read".
    TArx bag;
    bag.SetName(root);
    bag.AddTextProperty(QString(), QStringLiteral("Value"), value);
    return bag.ArxXml();
}

// Both part and calls are held by reference, so they must live as long as the document may still
// save or load. The tests keep their parts as locals while the fixture's document outlives them,
// so no build or load may run once a test body has ended.
Section partSection(const QString &name, Part &part, QStringList &calls)
{
    Section s;
    s.name = name;
    // The part is captured by reference so that a value changed between two builds shows in the
    // second. The name is copied because the lambda outlives the parameter.
    s.save = [&part, name] { return bagText(name, part.value); };
    s.load = [&part, &calls, name](const QString &text) {
        // Recorded before the refusal is raised, so a part that refuses still shows in calls while
        // its loaded list stays empty.
        calls.append(name);
        if (part.refuses)
            throw std::runtime_error("not for me");
        TArx bag;
        bag.SetArxXml(text);
        // The marker tells a load with a bag that has no Value from no load at all, which leaves
        // the list empty.
        part.loaded.append(bag.PropertyExists(QString(), QStringLiteral("Value"))
                               ? bag.TextPropertyValue(QString(), QStringLiteral("Value"))
                               : QStringLiteral("(empty)"));
    };
    return s;
}

class Document : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Connected before any test code runs. Sender and receiver live in the same thread, so the
        // slot runs inside the emit and reported is complete when the call under test returns.
        QObject::connect(&document, &ConfigurationDocument::problemReported, &document,
                         [this](const QString &text) { reported.append(text); });
    }

    // The store's root sections, in order.
    QStringList sections() const { return document.store().SectionNames(QString()).value_or(QStringList()); }

    // Loads text as the file's, then hands the parts their sections.
    void loadText(const QString &text)
    {
        // Clearing first keeps sections of an earlier case out of the next one. load takes the
        // text in and may already report; the parts get their sections in the separate
        // applySections step, so both calls are needed.
        ConfigurationRead read;
        read.status = ConfigurationRead::Status::Ok;
        read.text = text;
        document.store().Clear();
        document.load(read);
        document.applySections();
    }

    // A stored file: root keys and sections given as bag texts.
    static QString fileText(const QList<std::pair<QString, QString>> &sections, const QString &extraKey = {})
    {
        // Each pair is a parent section and a bag. With an empty parent the bag becomes a root
        // section. With {"Newer", bag named Newer} the parent is created first and the bag lands
        // at Newer.Newer.
        TArx bag;
        bag.SetName(ConfigurationDocument::RootName);
        if (!extraKey.isEmpty())
            bag.AddTextProperty(QString(), extraKey, QStringLiteral("kept"));
        for (const auto &[parent, text] : sections) {
            // A parent named by several pairs is added once, so their bags share it.
            if (!parent.isEmpty() && bag.SectionExists(QString(), parent) == 0)
                bag.AddSection(QString(), parent);
            bag.PutSectionXml(parent, text);
        }
        return bag.ArxXml();
    }

    ConfigurationDocument document;
    QStringList reported;
    QStringList calls;
};

// The sections are registered from place 50 down to 10 and expected from 10 up to 50. An order
// taken from the registration would fail in every case.
TEST_F(Document, BuildWritesTheRootKeysThenEachSectionInItsPlaceWhateverTheOrderOfRegistration)
{
    Part control, list, bridge, limits;
    limits.value.clear();
    // With a bag name set, the saved bag sits one level down, at List.Grid instead of List. The
    // save from partSection would name its bag List, so it is replaced by one that uses Grid.
    Section wrapped = partSection(QStringLiteral("List"), list, calls);
    wrapped.bag = QStringLiteral("Grid");
    wrapped.save = [&list] { return bagText(QStringLiteral("Grid"), list.value); };
    Section quiet = partSection(QStringLiteral("Limits"), limits, calls);
    // For this kind an empty text from save means that no section is written, as in the first two
    // cases, where limits is empty.
    quiet.written = Section::Written::WhenNotEmpty;
    quiet.save = [&limits] {
        return limits.value.isEmpty() ? QString() : bagText(QStringLiteral("Limits"), limits.value);
    };
    Section onDemand = partSection(QStringLiteral("Bridge"), bridge, calls);
    // Written when used() says so or when the file that was loaded had the section. The loop tries
    // the first way, the load after it the second.
    onDemand.written = Section::Written::WhenReadOrUsed;
    bool bridgeUsed = false;
    onDemand.used = [&bridgeUsed] { return bridgeUsed; };
    // A counted section is written once per item, with the number, starting at 1, added to the
    // name. A count of 2 gives Line1 and Line2, each holding a bag named Line.
    Section lines;
    lines.name = QStringLiteral("Line");
    lines.bag = QStringLiteral("Line");
    int lineCount = 2;
    lines.count = [&lineCount] { return lineCount; };
    lines.saveItem = [](int n) { return bagText(QStringLiteral("Line"), QString::number(n)); };

    document.addSection(this, 50, std::move(quiet));
    document.addSection(this, 40, std::move(onDemand));
    document.addSection(this, 30, std::move(lines));
    document.addSection(this, 20, std::move(wrapped));
    document.addSection(this, 10, partSection(QStringLiteral("Control"), control, calls));

    struct Case
    {
        const char *what;
        bool bridgeUsed;
        QString limits;
        int lines;
        Names expected;
    };
    // The cases run on one document, so each build starts from the store of the one before. Line2
    // must go when the count falls from 2 to 1, and Bridge must go in the last case although the
    // second one wrote it.
    const Case cases[] = {
        {"parts at their defaults", false, {}, 2, {"Control", "List", "Line1", "Line2"}},
        {"the bridge in use", true, {}, 1, {"Control", "List", "Line1", "Bridge"}},
        {"limits set, no lines", false, QStringLiteral("set"), 0, {"Control", "List", "Limits"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bridgeUsed = c.bridgeUsed;
        limits.value = c.limits;
        lineCount = c.lines;
        PanelSettings settings;
        // The number of sections comes from count, the NoOfLines key from the settings. Both are
        // set from the same case so that the store agrees with itself.
        settings.NoOfLines = c.lines;
        document.build(settings);
        EXPECT_EQ(sections(), names(c.expected));
        EXPECT_EQ(PanelSettings::from(document.store()).NoOfLines, c.lines);
        if (c.lines > 0) {
            // Value "1" in Line1 shows that saveItem gets the same number that goes into the
            // section's name.
            EXPECT_EQ(document.store().TextPropertyValue(QStringLiteral("Line1.Line"), QStringLiteral("Value")),
                      QStringLiteral("1"));
        }
        EXPECT_EQ(document.store().TextPropertyValue(QStringLiteral("List.Grid"), QStringLiteral("Value")),
                  QStringLiteral("own"));
    }

    // A section the file had is written again, even at its defaults.
    loadText(fileText({{QString(), bagText(QStringLiteral("Bridge"), QStringLiteral("read"))}}));
    // With used() false, the section read from the file is the one reason left to write Bridge.
    bridgeUsed = false;
    document.build(PanelSettings{});
    EXPECT_TRUE(sections().contains(QStringLiteral("Bridge")));

    // Gone with their owner: nothing is saved for them, and their sections come
    // back from the store before as any unknown one.
    document.removeSections(this);
    // Taken from the last build made with the parts registered. If the next build gives the same
    // list, it carried every section over without asking any save.
    const QStringList before = sections();
    document.build(PanelSettings{});
    EXPECT_EQ(sections(), before);
    // The state left by the last case explains the list: limits still holds "set", so Limits is
    // there, and the line count is 0, so there is no Line section.
    EXPECT_EQ(before, names({"Control", "List", "Bridge", "Limits"}));
}

TEST_F(Document, ABuildThatFailsNamesTheSectionAndKeepsTheStore)
{
    Part control;
    Section broken = partSection(QStringLiteral("Control"), control, calls);
    // The return type has to be written out. A body that just throws would be deduced as void,
    // which does not fit a save that returns text.
    broken.save = []() -> QString { throw ArxError(QStringLiteral("too deep")); };
    document.addSection(this, 10, std::move(broken));
    // Put into the store directly, with no part behind it. Finding it alone afterwards shows that
    // the failed build left nothing half written.
    document.store().AddSection(QString(), QStringLiteral("Before"));
    try {
        document.build(PanelSettings{});
        FAIL() << "the build should raise";
    } catch (const ArxError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("section Control: too deep"));
    }
    EXPECT_EQ(sections(), QStringList{QStringLiteral("Before")});
}

// The third case has the refusing part raise std::runtime_error, not ArxError, and the message
// must still reach the report behind the section's name.
TEST_F(Document, LoadingHandsEachPartItsSectionInOrderAndNamesWhatWasRefused)
{
    Part control, list, bridge, refusing;
    refusing.refuses = true;
    bool bridgeReset = false;
    Section older = partSection(QStringLiteral("Control5"), control, calls);
    // The text is found under Control4, but calls shows Control5, because the load lambda carries
    // the registered name.
    older.olderNames = {QStringLiteral("Control4")};
    Section wrapped = partSection(QStringLiteral("List"), list, calls);
    wrapped.bag = QStringLiteral("Grid");
    // When the file has sections but no List, this part is still loaded, with an empty bag, which
    // shows as "(empty)". With no section in the file at all, as in the first case, it is left
    // alone.
    wrapped.keptWhenAbsent = false;
    Section withDefaults = partSection(QStringLiteral("Bridge"), bridge, calls);
    // Writes into the same list as the loads, so its place among them can be checked. The cases
    // expect it first, even when the file has no Bridge section, and then expect Bridge ahead of
    // Control5 and List despite its place at 40.
    withDefaults.reset = [&] {
        calls.append(QStringLiteral("reset"));
        bridgeReset = true;
    };
    document.addSection(this, 10, std::move(older));
    document.addSection(this, 20, std::move(wrapped));
    document.addSection(this, 40, std::move(withDefaults));
    document.addSection(this, 50, partSection(QStringLiteral("Refusing"), refusing, calls));
    document.setFileName(QStringLiteral("panel.arx"));

    struct Case
    {
        const char *what;
        QString text;
        Names calls;
        Names controlLoaded, listLoaded, bridgeLoaded;
        bool rejected;
    };
    const QString controlFour = bagText(QStringLiteral("Control4"), QStringLiteral("four"));
    const Case cases[] = {
        {"root keys only: only the part with defaults of its own is touched",
         fileText({}, QStringLiteral("Extra")),
         {"reset"},
         {},
         {},
         {},
         false},
        {"an older name, a list without its section, a bridge section",
         fileText({{QString(), controlFour}, {QString(), bagText(QStringLiteral("Bridge"), QStringLiteral("on"))}}),
         {"reset", "Bridge", "Control5", "List"},
         {"four"},
         {"(empty)"},
         {"on"},
         false},
        {"a part that refuses its section leaves the others loaded",
         fileText({{QString(), controlFour}, {QString(), bagText(QStringLiteral("Refusing"), QStringLiteral("x"))}}),
         {"reset", "Control5", "List", "Refusing"},
         {"four"},
         {"(empty)"},
         {},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        reported.clear();
        control.loaded.clear();
        list.loaded.clear();
        bridge.loaded.clear();
        loadText(c.text);
        EXPECT_EQ(calls, names(c.calls));
        EXPECT_EQ(control.loaded, names(c.controlLoaded));
        EXPECT_EQ(list.loaded, names(c.listLoaded));
        EXPECT_EQ(bridge.loaded, names(c.bridgeLoaded));
        EXPECT_EQ(document.rejected(), c.rejected);
        // An assertion and not an expectation, since reported[0] below must not be reached with an
        // empty list.
        ASSERT_EQ(reported.size(), c.rejected ? 1 : 0);
        if (c.rejected) {
            EXPECT_EQ(reported[0], QStringLiteral("Parts of the configuration file panel.arx could not be used and "
                                                  "keep their defaults; the panel will not overwrite that file when "
                                                  "it closes. section Refusing: not for me."));
        }
    }
    // The list loaded from an empty section is saved with one.
    EXPECT_TRUE(document.store().SectionExists(QStringLiteral("List")));
}

TEST_F(Document, WhatNobodyRegisteredIsWrittenBackAfterWhatIsKnown)
{
    Part control;
    document.addSection(this, 10, partSection(QStringLiteral("Control5"), control, calls));
    Section lines;
    lines.name = QStringLiteral("Numira");
    lines.bag = lines.name;
    lines.count = [] { return 1; };
    lines.saveItem = [](int n) { return bagText(QStringLiteral("Numira"), QString::number(n)); };
    // The hook gets settings held to their ranges, and the range of NoOfLines starts at 0. A -1
    // left at the end would mean that the hook did not run.
    int hookLines = -1;
    lines.keepUnknown = [&hookLines](TArx &, const TArx &, const PanelSettings &previous) {
        hookLines = previous.NoOfLines;
    };
    document.addSection(this, 30, std::move(lines));
    // The name serves as parent and as bag name, so the old values lie at paths such as
    // Newer.Newer.
    const auto section = [](const QString &name) { return std::pair{name, bagText(name, QStringLiteral("old"))}; };
    QString text = fileText({section(QStringLiteral("Newer")), section(QStringLiteral("Control5")),
                             section(QStringLiteral("Numira")), section(QStringLiteral("Numira0")),
                             section(QStringLiteral("Numira7")), section(QStringLiteral("Numira12x"))},
                            QStringLiteral("NewerKey"));
    loadText(text);
    // Added after the load, so the build is what meets it: it reads the previous settings from the
    // old store and holds 4000 to 1000 before the hook sees them.
    document.store().AddIntegerProperty(QString(), QStringLiteral("NoOfLines"), 4000); // held to 1000

    document.build(PanelSettings{});
    // Numira7 is a line's whatever the count; the others are no line's.
    EXPECT_EQ(sections(), names({"Control5", "Numira1", "Newer", "Numira", "Numira0", "Numira12x"}));
    EXPECT_EQ(document.store().TextPropertyValue(QString(), QStringLiteral("NewerKey")), QStringLiteral("kept"));
    // A registered section is written from its part's save, not carried over from the old store.
    EXPECT_EQ(document.store().TextPropertyValue(QStringLiteral("Control5"), QStringLiteral("Value")),
              QStringLiteral("own"));
    EXPECT_EQ(hookLines, 1000);
}

// No file is loaded here, so used() alone decides. The old store holds Bridge at the second build,
// and a registered name must not pass for an unknown section that is worth keeping.
TEST_F(Document, ASectionNoLongerInUseIsNotBroughtBackFromTheStoreBefore)
{
    Part bridge;
    Section onDemand = partSection(QStringLiteral("Bridge"), bridge, calls);
    onDemand.written = Section::Written::WhenReadOrUsed;
    bool used = true;
    onDemand.used = [&used] { return used; };
    document.addSection(this, 40, std::move(onDemand));
    document.build(PanelSettings{});
    ASSERT_EQ(sections(), QStringList{QStringLiteral("Bridge")});

    used = false;
    document.build(PanelSettings{});
    EXPECT_EQ(sections(), QStringList());
}

TEST_F(Document, LoadingAFileReportsWhatItCouldNotUseAndMarksItRejected)
{
    document.setFileName(QStringLiteral("panel.arx"));
    const auto withLines = [](const QString &value) {
        TArx bag;
        bag.SetName(ConfigurationDocument::RootName);
        bag.AddTextProperty(QString(), QStringLiteral("NoOfLines"), value);
        return bag.ArxXml();
    };
    struct Case
    {
        const char *what;
        ConfigurationRead::Status status;
        QString text;
        bool loaded;
        bool rejected;
        QString reportStart; // empty: nothing reported
        // Kept apart from loaded and rejected because the three differ: a missing file loads
        // without a complaint but refuses a reload, while -1 marks the file rejected and still
        // allows one.
        bool refusesReload;
        QString reloadRefusal; // when given, the reason a reload is refused
    };
    const Case cases[] = {
        {"missing",
         ConfigurationRead::Status::Missing,
         {},
         true,
         false,
         {},
         true,
         QStringLiteral("the file does not exist")},
        {"empty", ConfigurationRead::Status::Ok, {}, true, false, {}, true, QStringLiteral("the file is empty")},
        {"unreadable",
         ConfigurationRead::Status::Unreadable,
         {},
         false,
         true,
         QStringLiteral("The configuration file panel.arx cannot be read: denied."),
         true,
         QStringLiteral("denied")},
        {"no configuration",
         ConfigurationRead::Status::Ok,
         QStringLiteral("<ARX"),
         false,
         true,
         QStringLiteral("The configuration file panel.arx is not a valid configuration (line 1"),
         true,
         {}},
        // A value held to its range is no reason to refuse a reload.
        {"a value out of range",
         ConfigurationRead::Status::Ok,
         withLines(QStringLiteral("-1")),
         true,
         true,
         QStringLiteral("The configuration file panel.arx holds values outside their ranges"),
         false,
         {}},
        {"a value that is no number",
         ConfigurationRead::Status::Ok,
         withLines(QStringLiteral("four")),
         true,
         true,
         QStringLiteral("The configuration file panel.arx holds values that cannot be read"),
         true,
         {}},
        {"a good file", ConfigurationRead::Status::Ok, withLines(QStringLiteral("3")), true, false, {}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reported.clear();
        // Starts from the opposite of what is expected, so load has to set the flag in both
        // directions and cannot pass by leaving it alone.
        document.setRejected(!c.rejected);
        ConfigurationRead read;
        read.status = c.status;
        read.text = c.text;
        // Given in every case, though just the unreadable one expects to see it. In the others it
        // must not slip into a report or a refusal.
        read.error = QStringLiteral("denied");
        EXPECT_EQ(document.load(read), c.loaded);
        EXPECT_EQ(document.rejected(), c.rejected);
        if (c.reportStart.isEmpty()) {
            EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(reported.size(), 1);
            EXPECT_TRUE(reported[0].startsWith(c.reportStart)) << reported[0].toStdString();
        }
        const std::optional<QString> refusal = document.reloadRefusal(read);
        EXPECT_EQ(refusal.has_value(), c.refusesReload);
        // An empty text in the table leaves the reason unchecked. For "<ARX" and "four" it matters
        // here only that there is a refusal.
        if (!c.reloadRefusal.isEmpty()) {
            EXPECT_EQ(refusal, c.reloadRefusal);
        }
    }
}

TEST_F(Document, WritesRecordTheFileAndAChangedFileGetsTheStateBesideIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("panel.arx"));
    document.setFileName(path);
    document.build(PanelSettings{});
    ASSERT_TRUE(document.write());
    EXPECT_TRUE(document.lastWriteError().isEmpty());
    EXPECT_TRUE(document.fileHoldsStore());
    // No change is found because write recorded the file as it left it. The check further down
    // compares with that record.
    EXPECT_EQ(document.changeSince(), std::nullopt);

    {
        // The inner block closes the file, which flushes the added bytes, before changeSince looks
        // at it.
        QFile other(path);
        ASSERT_TRUE(other.open(QIODevice::Append));
        other.write("<!-- another tool -->\r\n");
    }
    const std::optional<QString> change = document.changeSince();
    ASSERT_TRUE(change.has_value());
    // The description of the change is passed on to begin the message, so the test checks just the
    // ending, with the path of the new file.
    const ConfigurationDocument::Beside beside = document.writeBeside(*change);
    EXPECT_TRUE(beside.saved);
    EXPECT_TRUE(beside.text.endsWith(QStringLiteral(" and saved its own state to %1.unsaved.").arg(path)))
        << beside.text.toStdString();
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".unsaved")));

    // The folder is no file: the write fails and says why.
    document.setFileName(dir.path());
    EXPECT_FALSE(document.write());
    EXPECT_FALSE(document.lastWriteError().isEmpty());
    EXPECT_EQ(document.saveFailedText(QStringLiteral("why")),
              QStringLiteral("The configuration could not be saved to %1: why").arg(dir.path()));
}

TEST_F(Document, AReloadThatAPartRefusesPutsTheRunningStateBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("panel.arx"));
    Part control;
    document.addSection(this, 10, partSection(QStringLiteral("Control"), control, calls));
    document.setFileName(path);
    const auto writeFile = [&path](const QString &text) {
        QFile f(path);
        // In a lambda an assertion leaves the lambda and not the test. The test would go on and
        // fail at the reload that follows.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(TArx::BytesFromText(text));
    };
    int panelApplied = 0;
    // This callback is the way the running state gets into the store: build calls the part's save,
    // which reads control.value at that moment.
    const auto build = [this] { document.build(PanelSettings{}); };
    const auto applyPanel = [&panelApplied] { ++panelApplied; };

    // A reload refused for want of a file must not apply the panel either. The count of 1 after
    // the next reload covers that.
    EXPECT_FALSE(document.reload(build, applyPanel).reloaded); // no file yet
    writeFile(fileText({{QString(), bagText(QStringLiteral("Control"), QStringLiteral("first"))}}));
    const ConfigurationDocument::Reload first = document.reload(build, applyPanel);
    EXPECT_TRUE(first.reloaded);
    EXPECT_EQ(first.text, QStringLiteral("The configuration file %1 was reloaded.").arg(path));
    EXPECT_EQ(control.loaded, QStringList{QStringLiteral("first")});
    EXPECT_EQ(panelApplied, 1);

    control.value = QStringLiteral("running");
    // Stays set for the whole reload. Should the part be handed its section again while the
    // running state is put back, it refuses that too, and reported must still be empty.
    control.refuses = true;
    writeFile(fileText({{QString(), bagText(QStringLiteral("Control"), QStringLiteral("second"))}}));
    // Taken after the file was rewritten but before the reload. The failed reload must leave the
    // document with the stamp of the state it still runs on, not that of the refused file.
    const FileStamp stamp = document.stamp();
    const ConfigurationDocument::Reload second = document.reload(build, applyPanel);
    EXPECT_FALSE(second.reloaded);
    EXPECT_EQ(second.text, QStringLiteral("The configuration file %1 was not reloaded: section Control: not for me. "
                                          "The panel runs on as it was.")
                               .arg(path));
    EXPECT_FALSE(document.rejected());
    EXPECT_EQ(document.stamp().sha256, stamp.sha256);
    EXPECT_EQ(panelApplied, 3); // the file tried, then the running state back
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
    // Neither file text contains "running". It can come only from the part's save, so the store
    // holds the running state again and not the refused "second".
    EXPECT_EQ(document.store().TextPropertyValue(QStringLiteral("Control"), QStringLiteral("Value")),
              QStringLiteral("running"));
}

} // namespace
