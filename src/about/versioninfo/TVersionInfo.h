#pragma once
// Reads the version block of one program or library file once, at construction,
// and answers questions about it. A file that is missing, unreadable or without a
// block gives a reader whose answers are all 0, false or empty.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class TVersionInfo
{
public:
    explicit TVersionInfo(const QString &FileName);

    bool HasVersionInfo() const;

    // Part 0 major, 1 minor, 2 update, 3 build; 0 for any other part.
    quint16 GetFileVersion(int Part) const;
    quint16 GetProductVersion(int Part) const;

    // Flag 0 debug, 1 info inferred, 2 patched, 3 prerelease, 4 private build,
    // 5 special build; false for any other flag.
    bool GetFileFlag(int Flag) const;

    int GetTranslationCount() const;
    // Language of translation entry Index. Throws EIntOverflow when Index is not
    // below GetTranslationCount() (so also for a block without a table); 0 when the
    // file has no version block.
    quint16 GetLocaleID(quint16 Index) const;
    bool HasTranslation(quint16 LangID) const;
    // Code page of the last entry with that language; 0 when there is none.
    quint16 GetCharSet(quint16 LangID) const;

    // Which: 0 CompanyName, 1 FileDescription, 2 FileVersion, 3 InternalName,
    // 4 LegalCopyright, 5 OriginalFilename, 6 ProductName, 7 ProductVersion,
    // 8 Comments, 9 PrivateBuild, 10 SpecialBuild.
    QString GetStandardString(int Which, quint16 LangID) const;
    // Which: 0 Date, 1 Project, 2 WebAddress, 3 EMail.
    QString GetCustomString(int Which, quint16 LangID) const;

    const QString &FileName() const { return FFileName; }
    const QByteArray &Data() const { return FData; }
    quint32 Size() const { return FSize; }

private:
    quint32 fixedWord(int offset) const;
    QByteArray translationTable() const;
    QString stringValue(const QString &name, quint16 LangID) const;

    QString FFileName;
    QByteArray FData;
    quint32 FSize = 0;
};
