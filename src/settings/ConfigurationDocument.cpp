/*
 * Moves the configuration between a file's text, a store of named sections and the panel parts
 * that registered callbacks. On the way in, load fills the store and applySections hands the parts
 * their pieces; on the way out, build collects the parts' texts in a new store and write puts it
 * on disk. reload joins both: it builds a copy of the running state, tries the file, and goes back
 * to the copy if something was refused. FRejected carries the verdict of load and applySections,
 * FStamp identifies the bytes last read or written, and FGathered, set while a reload is tried,
 * diverts problem texts from the signal.
 */
#include "ConfigurationDocument.h"

#include "ARXAccess.h"
#include "PanelSettings.h"

#include <algorithm>
#include <utility>

const QString ConfigurationDocument::RootName = QStringLiteral("Orvane");

namespace {

const QString Separator = QStringLiteral("; ");

// A numbered family's sections are its prefix and a number from 1 up.
bool isFamilyMember(const QString &name, const QString &prefix)
{
    // With the prefix "Tab", "Tab12" is a member; "Tab", "Tab0" and "Tab07" are not, as build
    // numbers from 1 without leading zeros. The size test must come before the index, which would
    // otherwise run past the end.
    if (!name.startsWith(prefix) || name.size() == prefix.size() || name[prefix.size()] == u'0')
        return false;
    return std::all_of(name.begin() + prefix.size(), name.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

ConfigurationDocument::ConfigurationDocument(QObject *parent)
    : QObject(parent)
    , FStore(std::make_unique<TArxXInifile>(RootName))
{
}

ConfigurationDocument::~ConfigurationDocument() = default;

void ConfigurationDocument::addSection(const void *owner, int order, Section section)
{
    // Finds the first registration with a greater order, so a new 20 among 10, 20, 20, 30 lands
    // before the 30. The search needs the list sorted, which inserting only here keeps true.
    const auto after = std::upper_bound(FSections.begin(), FSections.end(), order,
                                        [](int o, const Registration &r) { return o < r.order; });
    // applySections and build hold references into this vector while they run a part's callbacks,
    // so a callback must not add or remove sections.
    FSections.insert(after, Registration{owner, order, std::move(section)});
}

void ConfigurationDocument::removeSections(const void *owner)
{
    std::erase_if(FSections, [owner](const Registration &r) { return r.owner == owner; });
}

bool ConfigurationDocument::isEmpty() const
{
    return !FStore->SectionNames(QString()) && !FStore->PropertyNames(QString());
}

void ConfigurationDocument::clear()
{
    FStore->Clear();
}

void ConfigurationDocument::adoptNewFile(const QString &fileName)
{
    FFileName = fileName;
    FRejected = false;
    // The old stamp describes another file's bytes; if it stayed, changeSince would compare the
    // new file with them.
    FStamp = FileStamp{};
}

bool ConfigurationDocument::load()
{
    return load(ReadConfigurationText(FFileName));
}

bool ConfigurationDocument::load(const ConfigurationRead &read)
{
    FRejected = false;
    // Taken before the outcome is known: a file that is then rejected still has its stamp, so
    // changeSince can tell whether it was edited afterwards.
    FStamp = read.stamp;
    switch (read.status) {
    case ConfigurationRead::Status::Missing:
        // Neither this return nor the one for an empty text touches the store; a caller that needs
        // it empty clears it first, as reload does.
        return true;
    case ConfigurationRead::Status::Unreadable:
        FRejected = true;
        report(tr("The configuration file %1 cannot be read: %2. The panel runs with the defaults and will not "
                  "overwrite that file when it closes.")
                   .arg(FFileName, read.error));
        return false;
    case ConfigurationRead::Status::Ok:
        break;
    }
    if (read.text.isEmpty())
        return true;
    try {
        FStore->SetArxXml(read.text);
    } catch (const ArxError &e) {
        FRejected = true;
        report(tr("The configuration file %1 is not a valid configuration (line %2, column %3): %4. The panel runs "
                  "with the defaults and will not overwrite that file when it closes.")
                   .arg(FFileName)
                   .arg(e.line())
                   .arg(e.column())
                   .arg(e.message()));
        return false;
    }
    // The run holds a value outside its range to the nearest bound; saving that
    // at close would rewrite the user's number, and with a line count, drop lines.
    const QStringList unreadable = UnreadableSettings(*FStore);
    const QStringList outOfRange = OutOfRangeSettings(*FStore);
    if (unreadable.isEmpty() && outOfRange.isEmpty())
        return true;
    FRejected = true;
    QString what;
    if (outOfRange.isEmpty()) {
        what = tr("holds values that cannot be read; the panel uses their defaults");
    } else if (unreadable.isEmpty()) {
        what = tr("holds values outside their ranges; the panel uses the nearest valid values");
    } else {
        // The closing comma ends the inserted clause, because the sentence in the report goes on
        // with "and will not overwrite".
        what = tr("holds values that cannot be read and values outside their ranges; the panel uses the defaults "
                  "of the first and the nearest valid values of the others,");
    }
    report(tr("The configuration file %1 %2 and will not overwrite that file when it closes. %3.")
               .arg(FFileName, what, (unreadable + outOfRange).join(Separator)));
    // True although the file is marked rejected: the store is filled and its sections can be
    // applied. Callers learn about the mark from rejected().
    return true;
}

std::optional<QString> ConfigurationDocument::reloadRefusal(const ConfigurationRead &read) const
{
    switch (read.status) {
    case ConfigurationRead::Status::Missing:
        return tr("the file does not exist");
    case ConfigurationRead::Status::Unreadable:
        return read.error;
    case ConfigurationRead::Status::Ok:
        break;
    }
    // Most often a tool that has not finished writing it.
    if (read.text.isEmpty())
        return tr("the file is empty");
    // A store of its own, so a text that fails halfway leaves the running one untouched.
    TArxXInifile probe(RootName);
    try {
        probe.SetArxXml(read.text);
    } catch (const ArxError &e) {
        // The bag's own messages start with the place they name.
        if (e.line() == 0 || e.message().startsWith(QStringLiteral("Line %1,").arg(e.line())))
            return e.message();
        return tr("line %1, column %2: %3").arg(e.line()).arg(e.column()).arg(e.message());
    }
    // Values out of range are not looked for here. In a reload, load finds them and marks the file
    // rejected, which sends reload back to the running state.
    const QStringList unreadable = UnreadableSettings(probe);
    if (!unreadable.isEmpty())
        return unreadable.join(Separator);
    return std::nullopt;
}

void ConfigurationDocument::applySections()
{
    // A section a part refuses leaves that part as it was; the others still
    // load, and the file, not fully used, is kept from the close-time save.
    QStringList refused;
    // Turns a raised std::exception into a text that names the section, so one refusal does not
    // end the loop over the others.
    const auto apply = [&refused](const QString &section, const auto &set) {
        try {
            set();
        } catch (const std::exception &e) {
            refused.append(tr("section %1: %2").arg(section, QString::fromUtf8(e.what())));
        }
    };
    const auto text = [this](const QString &section, const QString &bag) {
        return bag.isEmpty() ? FStore->GetSectionXml(QString(), section) : FStore->GetSectionXml(section, bag);
    };
    // Must be noted before the loops below, which may add an empty section to the store; looked up
    // later, that one would pass for a section the file had.
    FRead.clear();
    for (const Registration &r : FSections) {
        if (r.section.written == Section::Written::WhenReadOrUsed && FStore->SectionExists(r.section.name))
            FRead.append(r.section.name);
    }
    // A part with defaults of its own starts from them: a file without its
    // section, or with one refused, leaves it so.
    for (const Registration &r : FSections) {
        const Section &s = r.section;
        if (!s.reset)
            continue;
        s.reset();
        // A part with a reset is looked up under its name alone; olderNames and keptWhenAbsent
        // count only in the second loop.
        if (s.load && FStore->SectionExists(s.name))
            apply(s.name, [&] { s.load(text(s.name, s.bag)); });
    }
    const auto reportRefused = [this, &refused] {
        // The empty test comes first because refuse marks the file rejected. In a reload refuse
        // also takes the texts over and returns true, which leaves nothing to report.
        if (refused.isEmpty() || refuse(refused))
            return;
        report(tr("Parts of the configuration file %1 could not be used and keep their defaults; the panel will not "
                  "overwrite that file when it closes. %2.")
                   .arg(FFileName, refused.join(Separator)));
    };
    // A store of root keys alone leaves the other parts as they are.
    if (!FStore->SectionNames(QString())) {
        reportRefused();
        return;
    }
    for (const Registration &r : FSections) {
        const Section &s = r.section;
        // Parts with a reset had their turn above, and a numbered family has no single section to
        // hand over.
        if (s.reset || !s.load || s.count)
            continue;
        QString found;
        // The current name is tried first, so it wins when the store holds an older one as well.
        for (const QString &name : QStringList{s.name} + s.olderNames) {
            if (FStore->SectionExists(name)) {
                found = name;
                break;
            }
        }
        if (found.isEmpty()) {
            if (s.keptWhenAbsent)
                continue;
            found = s.name;
            FStore->AddSection(QString(), found);
        }
        apply(found, [&] { s.load(text(found, s.bag)); });
    }
    reportRefused();
}

ConfigurationDocument::Reload ConfigurationDocument::reload(const std::function<void()> &build,
                                                            const std::function<void()> &applyPanel)
{
    const auto refused = [this](const QString &why) {
        return Reload{false, tr("The configuration file %1 was not reloaded: %2. The panel runs on as it was.")
                                 .arg(FFileName, why)};
    };
    if (FFileName.isEmpty())
        return refused(tr("the panel was started without one"));
    try {
        // Read once: the text that is checked is the very text that is loaded, even if another
        // program writes the file in between.
        const ConfigurationRead read = ReadConfigurationText(FFileName);
        if (const std::optional<QString> why = reloadRefusal(read))
            return refused(*why);
        // What runs now, to go back to when a part refuses its section.
        build();
        // The store holds what was last loaded or built, which may lag behind the parts; only
        // after build() is its text the running state.
        const QString running = FStore->GetXml();
        const bool wasRejected = FRejected;
        const FileStamp wasStamp = FStamp;
        // Gathering starts before the load so that its reports are caught too. The store is
        // cleared here because load does not do it, and the exchange hands out the texts and ends
        // the gathering in one step.
        const auto apply = [&](const auto &loadStore) {
            FGathered.emplace();
            FStore->Clear();
            loadStore();
            applySections();
            applyPanel();
            return *std::exchange(FGathered, std::nullopt);
        };
        const QStringList problems = apply([&] { load(read); });
        // The mark decides, not the list: load clears it and any refusal sets it again, while a
        // text that was merely reported does not undo the reload.
        if (!FRejected)
            return Reload{true, tr("The configuration file %1 was reloaded.").arg(FFileName)};
        apply([&] { FStore->SetArxXml(running); });
        // Put back after the second apply, since applySections can set the mark itself. With the
        // old stamp in place, changeSince still sees the refused file as changed.
        FRejected = wasRejected;
        FStamp = wasStamp;
        return refused(problems.isEmpty() ? tr("parts of it could not be used") : problems.join(Separator));
    } catch (const std::exception &e) {
        // An exception skips the exchange in apply; left set, FGathered would swallow every later
        // report.
        FGathered.reset();
        return refused(QString::fromUtf8(e.what()));
    }
}

void ConfigurationDocument::build(const PanelSettings &settings)
{
    // Built beside the current store, which stays whole when anything fails.
    std::unique_ptr<TArxXInifile> previous = std::move(FStore);
    // The new store takes the place of FStore at once, so a callback that asks store() sees the
    // half-built one. A reference taken from store() earlier dies with previous when the build
    // succeeds.
    FStore = std::make_unique<TArxXInifile>(RootName);
    try {
        settings.writeTo(*FStore);
        const auto textOf = [](const QString &section, const auto &configuration) {
            try {
                return configuration();
            } catch (const ArxError &e) {
                throw ArxError(tr("section %1: %2").arg(section, e.message()));
            }
        };
        // A bag goes inside its section, which must exist first; without one, the text goes in at
        // the root and its own root name makes the section.
        const auto put = [this](const QString &section, const QString &bag, const QString &text) {
            if (!bag.isEmpty() && !FStore->SectionExists(section))
                FStore->AddSection(QString(), section);
            FStore->PutSectionXml(bag.isEmpty() ? QString() : section, text);
        };
        for (const Registration &r : FSections) {
            const Section &s = r.section;
            if (s.count) {
                // The count is asked once. A count of 3 with the name "Tab" writes Tab1 to Tab3,
                // and 0 writes nothing.
                for (int n = 1, last = s.count(); n <= last; ++n) {
                    const QString section = s.name + QString::number(n);
                    put(section, s.bag, textOf(section, [&s, n] { return s.saveItem(n); }));
                }
                continue;
            }
            switch (s.written) {
            case Section::Written::Always:
                break;
            case Section::Written::WhenNotEmpty: {
                // The text is kept and tested so that save runs only once; continue passes over
                // the common put below.
                const QString text = textOf(s.name, s.save);
                if (!text.isEmpty())
                    put(s.name, s.bag, text);
                continue;
            }
            case Section::Written::WhenReadOrUsed:
                // A section the file had is written even when the part is not in use, so it does
                // not vanish from the file. Without a used callback only the file decides.
                if (!FRead.contains(s.name) && !(s.used && s.used()))
                    continue;
                break;
            }
            put(s.name, s.bag, textOf(s.name, s.save));
        }
        keepUnknown(*previous);
    } catch (...) {
        // Catches everything, not just ArxError, since any exception would otherwise leave the
        // half-built store in place. previous is still whole, as keepUnknown only reads it.
        FStore = std::move(previous);
        throw;
    }
}

bool ConfigurationDocument::isRegistered(const QString &name) const
{
    return std::any_of(FSections.begin(), FSections.end(), [&name](const Registration &r) {
        const Section &s = r.section;
        // Older names count as registered, so a section loaded under one is not copied back beside
        // its new name. For a family any number counts: when three tabs are left of four, the old
        // Tab4 is dropped rather than kept as unknown.
        return s.count ? isFamilyMember(name, s.name) : name == s.name || s.olderNames.contains(name);
    });
}

void ConfigurationDocument::keepUnknown(const TArxXInifile &previous)
{
    // What this program does not know is written back as it was read, after what
    // it knows, so a newer version's or another tool's settings survive.
    const QString root;
    for (const QString &name : previous.PropertyNames(root).value_or(QStringList())) {
        // A known key that writeTo left out stays out; copying it would bring back the old value.
        const bool known = std::any_of(SettingKeys().begin(), SettingKeys().end(),
                                       [&name](const SettingKey &k) { return k.name == name; });
        if (!known && FStore->PropertyExists(root, name) == 0)
            FStore->CopyProperty(previous, root, name);
    }
    for (const QString &name : previous.SectionNames(root).value_or(QStringList())) {
        if (!isRegistered(name) && FStore->SectionExists(root, name) == 0)
            FStore->CopySection(previous, root, name);
    }
    // Items of a section are judged against the counts previous was loaded or built with.
    PanelSettings previousSettings = PanelSettings::from(previous);
    previousSettings.holdToRanges();
    for (const Registration &r : FSections) {
        if (r.section.keepUnknown)
            r.section.keepUnknown(*FStore, previous, previousSettings);
    }
}

bool ConfigurationDocument::write()
{
    std::optional<QString> failure;
    try {
        // FStamp is filled only after the file is replaced, so a failed write leaves the old stamp
        // to compare with.
        failure = WriteConfigurationText(FFileName, FStore->GetXml(), &FStamp);
    } catch (const ArxError &e) {
        failure = e.message();
    }
    FLastWriteError = failure.value_or(QString());
    return !failure;
}

std::optional<QString> ConfigurationDocument::changeSince() const
{
    // Compares content, not times: a file saved again with the same bytes is unchanged, and a
    // missing file is no change either.
    return ChangeSince(FStamp, FFileName);
}

bool ConfigurationDocument::fileHoldsStore() const
{
    return FileHoldsText(FFileName, FStore->GetXml());
}

ConfigurationDocument::Beside ConfigurationDocument::writeBeside(const QString &change) const
{
    // FStamp stays as it is, because the panel's own file is not written; changeSince goes on
    // reporting the other program's change.
    const BesideWrite beside = WriteConfigurationTextBeside(FFileName, FStore->GetXml());
    const QString kept = tr("The configuration file %1 was changed by another program while the panel ran (%2); "
                            "the panel left it as it is")
                             .arg(FFileName, change);
    if (beside.error) {
        return {false,
                tr("%1, and its own state could not be saved beside it (%2): %3.").arg(kept, beside.path, *beside.error)};
    }
    return {true, tr("%1 and saved its own state to %2.").arg(kept, beside.path)};
}

QString ConfigurationDocument::saveFailedText(const QString &why) const
{
    return tr("The configuration could not be saved to %1: %2").arg(FFileName, why);
}

bool ConfigurationDocument::refuse(const QStringList &problems)
{
    // Set before the test, so the mark holds also when the caller is left to tell the user.
    FRejected = true;
    if (!FGathered)
        return false;
    FGathered->append(problems);
    return true;
}

void ConfigurationDocument::report(const QString &text)
{
    // Reporting alone does not mark the file; callers that reject it set FRejected themselves.
    if (FGathered) {
        FGathered->append(text);
        return;
    }
    Q_EMIT problemReported(text);
}
