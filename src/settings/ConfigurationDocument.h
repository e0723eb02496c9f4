#pragma once
// The panel's configuration file as a document: the store it is read into and
// built in, which file the panel is, whether the panel may overwrite it, what it
// held when last read or written, and the sections the panel's parts register.
// Qt Core only: what needs the user (a question, a message box) stays with the
// forms, which show the texts this reports.

#include "ArxXInifile.h"
#include "ConfigurationText.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct PanelSettings;

class ConfigurationDocument : public QObject
{
    Q_OBJECT
public:
    // The name of the store's root, which every file carries.
    static const QString RootName;

    // One part of the panel with a section of its own at the file's root.
    struct Section
    {
        // When the section goes into a built store.
        enum class Written {
            Always,
            // Only when save gives a text (the part holds something besides its defaults).
            WhenNotEmpty,
            // When the file had it at the last load, or used() says the part is in use.
            WhenReadOrUsed,
        };

        // The section's name; for a numbered family the prefix of name1 ... nameN.
        QString name;
        // Empty: the section is the part's own bag, its root named name. Else the
        // section holds the part's bag, whose root is named bag.
        QString bag;
        // The part's bag text. May raise ArxError, which a build names with the section.
        std::function<QString()> save;
        // Applies the bag text read. A part that refuses it raises std::exception
        // and stays as it was; the other sections still load. Null: the owner reads
        // the store itself while the panel is applied.
        std::function<void(const QString &text)> load;
        // Names older files carry the section under; the first present is loaded
        // when name is not there.
        QStringList olderNames;
        Written written = Written::Always;
        std::function<bool()> used;
        // Set for a part whose defaults a file without the section means: called
        // before every load, whatever the store holds, and such sections load first.
        std::function<void()> reset;
        // False: a store whose root has sections but not this one loads the part
        // from an empty section, added to the store. True: the part stays as it is.
        bool keptWhenAbsent = true;
        // A numbered family: count() sections name1 ... nameN, each saved by
        // saveItem(n). Every name + number is this family's (keep-unknown drops it).
        std::function<int()> count;
        std::function<QString(int n)> saveItem;
        // Runs after the build copied the sections nobody registered: writes back
        // what this version does not know inside the part's own section. previous
        // holds the settings previous was loaded or built with, held to their ranges.
        std::function<void(TArx &store, const TArx &previous, const PanelSettings &previousSettings)> keepUnknown;
    };

    explicit ConfigurationDocument(QObject *parent = nullptr);
    ~ConfigurationDocument() override;

    // Sections are written in ascending order, equal orders in the order added.
    // owner tags the registration for removeSections.
    void addSection(const void *owner, int order, Section section);
    void removeSections(const void *owner);

    TArxXInifile &store() const { return *FStore; }
    // True when the store holds no section and no property (at the start of the
    // run, and after clear()).
    bool isEmpty() const;
    // Empties the store; the file's name and state stay.
    void clear();

    // The panel's file; empty when the panel was started without one.
    const QString &fileName() const { return FFileName; }
    void setFileName(const QString &fileName) { FFileName = fileName; }
    // True when the file could not be read or used in full: the close-time save
    // then leaves it alone.
    bool rejected() const { return FRejected; }
    void setRejected(bool rejected) { FRejected = rejected; }
    // The file becomes the panel's as a new one, not there yet: nothing of it was
    // refused, and it held nothing.
    void adoptNewFile(const QString &fileName);
    // What the file held when it was last read or written.
    const FileStamp &stamp() const { return FStamp; }
    // Why the last write failed; empty after a write that succeeded.
    const QString &lastWriteError() const { return FLastWriteError; }

    // Reads the file into the store (load(ReadConfigurationText(fileName()))).
    bool load();
    // A file that is missing loads nothing; one that cannot be read, is no valid
    // configuration or holds values that cannot be read or are out of range is
    // reported and marked rejected. False when nothing of it could be used.
    bool load(const ConfigurationRead &read);
    // Why read may not replace what runs; nothing when it reads in full.
    std::optional<QString> reloadRefusal(const ConfigurationRead &read) const;
    // Hands each registered part its section of the store. What a part refuses
    // is reported by name and marks the file rejected.
    void applySections();

    // Reads the file again and applies it: applySections, then applyPanel. A file
    // that cannot be read or used in full is applied nowhere: the store built by
    // build before goes back in, and the state with it. Raises nothing.
    struct Reload
    {
        bool reloaded = false;
        QString text; // what happened, for the event log
    };
    Reload reload(const std::function<void()> &build, const std::function<void()> &applyPanel);

    // A new store: settings' root properties, every registered section in order,
    // then previous's root properties and sections that nobody registered and the
    // sections' own keep-unknown. It replaces the store only once it is whole; an
    // error leaves the old one and is raised (ArxError naming the section).
    void build(const PanelSettings &settings);
    // Writes the store to the file, recording its stamp. False with
    // lastWriteError() set when it could not be written whole.
    bool write();
    // How the file differs from what it held when last read or written.
    std::optional<QString> changeSince() const;
    // True when the file holds exactly the bytes the store is saved as.
    bool fileHoldsStore() const;
    // The store written beside a file that another program changed (change says
    // how), with the text that tells the user; saved is false when it could not
    // be written anywhere.
    struct Beside
    {
        bool saved = false;
        QString text;
    };
    Beside writeBeside(const QString &change) const;
    // The text for a save that failed for why.
    QString saveFailedText(const QString &why) const;

    // Marks the file rejected for problems a part found in its section. True when
    // a reload gathers them (nothing more to report); false when the caller tells
    // the user itself.
    bool refuse(const QStringList &problems);
    // Tells the user text through problemReported, or gathers it while a reload is tried.
    void report(const QString &text);

Q_SIGNALS:
    // A load or save problem the user should read.
    void problemReported(const QString &text);

private:
    struct Registration
    {
        const void *owner;
        int order;
        Section section;
    };
    // Whether previous's root section name is one a registered section writes.
    bool isRegistered(const QString &name) const;
    void keepUnknown(const TArxXInifile &previous);

    std::unique_ptr<TArxXInifile> FStore;
    QString FFileName;
    bool FRejected = false;
    FileStamp FStamp;
    QString FLastWriteError;
    // While a reload is tried, what the loading refuses is gathered here instead
    // of being reported one text at a time.
    std::optional<QStringList> FGathered;
    std::vector<Registration> FSections;
    // The names of the WhenReadOrUsed sections the store had at the last applySections.
    QStringList FRead;
};
